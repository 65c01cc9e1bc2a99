#include "platform/headless/recording_draw_context.h"

#include <algorithm>
#include <limits>

namespace platform::headless {

namespace {

// Device coordinates hold at the 32-bit limits instead of wrapping.
int32_t Move(int32_t value, int32_t by) noexcept {
  const int64_t moved = int64_t{value} + by;
  return static_cast<int32_t>(std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::vector<Rect> DrawCall::VisibleArea() const {
  if (rect.IsEmpty()) return {};
  if (!clip) return {rect};
  std::vector<Rect> visible;
  for (const Rect& limit : *clip) {
    const Rect part{std::max(rect.left, limit.left), std::max(rect.top, limit.top),
                    std::min(rect.right, limit.right), std::min(rect.bottom, limit.bottom)};
    if (!part.IsEmpty()) visible.push_back(part);
  }
  return visible;
}

void RecordingDrawContext::Save() { m_saved.push_back(m_state); }

void RecordingDrawContext::Restore() {
  if (m_saved.empty()) return;
  m_state = std::move(m_saved.back());
  m_saved.pop_back();
}

void RecordingDrawContext::Translate(int32_t h, int32_t v) {
  m_state.translation.x = Move(m_state.translation.x, h);
  m_state.translation.y = Move(m_state.translation.y, v);
}

void RecordingDrawContext::SetClip(std::span<const Rect> rects) {
  std::vector<Rect> clip;
  clip.reserve(rects.size());
  for (const Rect& rect : rects) clip.push_back(ToDevice(rect));
  m_state.clip = std::move(clip);
}

void RecordingDrawContext::FillRects(std::span<const Rect> rects, const Color& color,
                                     BlendMode mode) {
  for (const Rect& rect : rects) {
    DrawCall call;
    call.kind = DrawCall::Kind::kFill;
    call.rect = ToDevice(rect);
    call.color = color;
    call.blend = mode;
    call.clip = m_state.clip;
    m_calls.push_back(std::move(call));
  }
}

void RecordingDrawContext::StrokeLine(Point from, Point to, int32_t width, const Color& color,
                                      BlendMode mode) {
  DrawCall call;
  call.kind = DrawCall::Kind::kStroke;
  call.from = ToDevice(from);
  call.to = ToDevice(to);
  call.width = width;
  call.color = color;
  call.blend = mode;
  call.clip = m_state.clip;
  m_calls.push_back(std::move(call));
}

void RecordingDrawContext::DrawText(const TextRun& run) {
  DrawCall call;
  call.kind = DrawCall::Kind::kText;
  call.rect = ToDevice(run.rect);
  call.color = run.color;
  call.text = std::string(run.text);
  call.font = run.font;
  call.align = run.align;
  call.mode = run.mode;
  call.clip = m_state.clip;
  m_calls.push_back(std::move(call));
}

void RecordingDrawContext::FillPath(std::span<const PathElement> path, const Color& color,
                                    BlendMode mode) {
  DrawCall call;
  call.kind = DrawCall::Kind::kPath;
  for (PathElement element : path) {
    element.point = ToDevice(element.point);
    element.rect = ToDevice(element.rect);
    call.path.push_back(element);
  }
  call.color = color;
  call.blend = mode;
  call.clip = m_state.clip;
  m_calls.push_back(std::move(call));
}

void RecordingDrawContext::DrawImage(const PixelBuffer& image, const Rect& dest, BlendMode mode,
                                     ImageQuality quality) {
  DrawCall call;
  call.kind = DrawCall::Kind::kImage;
  call.rect = ToDevice(dest);
  call.image_size = {image.width, image.height};
  call.blend = mode;
  call.quality = quality;
  call.clip = m_state.clip;
  m_calls.push_back(std::move(call));
}

void RecordingDrawContext::DrawListBoxFrame(const Rect& rect, bool active, bool focused) {
  DrawCall call;
  call.kind = DrawCall::Kind::kListBoxFrame;
  call.rect = ToDevice(rect);
  call.active = active;
  call.focused = focused;
  call.clip = m_state.clip;
  m_calls.push_back(std::move(call));
}

void RecordingDrawContext::DrawSeparator(const Rect& rect) {
  DrawCall call;
  call.kind = DrawCall::Kind::kSeparator;
  call.rect = ToDevice(rect);
  call.clip = m_state.clip;
  m_calls.push_back(std::move(call));
}

void RecordingDrawContext::DrawPopupButton(const Rect& rect, uint32_t state) {
  DrawCall call;
  call.kind = DrawCall::Kind::kPopupButton;
  call.rect = ToDevice(rect);
  call.state = state;
  call.clip = m_state.clip;
  m_calls.push_back(std::move(call));
}

std::vector<DrawCall> RecordingDrawContext::Fills() const {
  std::vector<DrawCall> fills;
  for (const DrawCall& call : m_calls) {
    if (call.kind == DrawCall::Kind::kFill) fills.push_back(call);
  }
  return fills;
}

Rect RecordingDrawContext::ToDevice(const Rect& rect) const noexcept {
  const Point at = m_state.translation;
  return {Move(rect.left, at.x), Move(rect.top, at.y), Move(rect.right, at.x),
          Move(rect.bottom, at.y)};
}

Point RecordingDrawContext::ToDevice(Point point) const noexcept {
  return {Move(point.x, m_state.translation.x), Move(point.y, m_state.translation.y)};
}

}  // namespace platform::headless
