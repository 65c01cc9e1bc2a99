#include "ui/draw/draw_context.h"

#include <vector>

#include "foundation/containers/array.h"

namespace {

// Standard colour indexes as the platform's system colours.
constexpr platform::SystemColor kStandardColors[] = {
    platform::SystemColor::kWindowBackground,        // 0
    platform::SystemColor::kWindowBackground,        // 1
    platform::SystemColor::kWindowBackground,        // 2
    platform::SystemColor::kSelectedTextBackground,  // 3
    platform::SystemColor::kFocusIndicator,          // 4
    platform::SystemColor::kFocusIndicator,          // 5
    platform::SystemColor::kTextBackground,          // 6
    platform::SystemColor::kText,                    // 7
};

}  // namespace

platform::Color ToPlatformColor(const LColor* color) noexcept {
  if (!color) return platform::Color::Rgb(0, 0, 0);
  const LColorKey& key = color->Key();
  if (key.index < std::size(kStandardColors)) return platform::Color::System(kStandardColors[key.index]);
  return platform::Color::Rgb(key.rgb.red, key.rgb.green, key.rgb.blue, key.alpha);
}

platform::BlendMode BlendModeFromCode(uint32_t draw_mode) noexcept {
  switch (draw_mode) {
    case 1: return platform::BlendMode::kDifference;
    case 2: return platform::BlendMode::kMultiply;
    case 3: return platform::BlendMode::kScreen;
    default: return platform::BlendMode::kNormal;
  }
}

LDrawContext::LDrawContext(platform::DrawContext* target, const CLRegion& clip)
    : m_target(target), m_clip(clip) {}

const CLRegion& LDrawContext::ApplyOffset() {
  if (m_pending.x != 0 || m_pending.y != 0) {
    m_clip.Offset(m_pending.x, m_pending.y);
    m_pending = {};
  }
  return m_clip;
}

void LDrawContext::Flush() {
  if (!m_target) return;
  ApplyOffset();
  if (m_marks & kClipChanged) {
    LArray<CLRect> rects;
    m_clip.GetRects(rects);
    std::vector<platform::Rect> clip;
    clip.reserve(rects.Count());
    for (const CLRect& rect : rects) clip.push_back(ToPlatform(rect));
    m_target->SetClip(clip);
  }
  m_marks = 0;
}

void LDrawContext::FillRegion(const CLRegion& region, const LColor* color, uint32_t draw_mode) {
  if (!m_target || region.IsNull()) return;
  LArray<CLRect> rects;
  if (!region.GetRects(rects)) return;
  std::vector<platform::Rect> fill;
  fill.reserve(rects.Count());
  for (const CLRect& rect : rects) fill.push_back(ToPlatform(rect));
  LGStateScope scope(*this);
  m_target->FillRects(fill, ToPlatformColor(color), BlendModeFromCode(draw_mode));
}

void LDrawContext::FillRect(const CLRect& rect, const LColor* color, uint32_t draw_mode) {
  if (!m_target || rect.IsEmpty()) return;
  const platform::Rect fill[] = {ToPlatform(rect)};
  LGStateScope scope(*this);
  m_target->FillRects(fill, ToPlatformColor(color), BlendModeFromCode(draw_mode));
}

void LDrawContext::StrokeLine(CLPoint from, CLPoint to, int32_t width, const LColor* color,
                              uint32_t draw_mode) {
  if (!m_target || width <= 0) return;
  LGStateScope scope(*this);
  m_target->StrokeLine(ToPlatform(from), ToPlatform(to), width, ToPlatformColor(color),
                       BlendModeFromCode(draw_mode));
}

void LDrawContext::DrawText(const platform::TextRun& run) {
  if (!m_target || run.text.empty()) return;
  LGStateScope scope(*this);
  m_target->DrawText(run);
}

void LDrawContext::FillPath(std::span<const platform::PathElement> path, const LColor* color,
                            uint32_t draw_mode) {
  if (!m_target || path.empty()) return;
  LGStateScope scope(*this);
  m_target->FillPath(path, ToPlatformColor(color), BlendModeFromCode(draw_mode));
}

void LDrawContext::DrawImage(const LImage& image, const CLRect& rect, uint32_t draw_mode,
                             platform::ImageQuality quality) {
  if (!m_target || rect.IsEmpty() || !image.IsValid() || image.Pixels() == nullptr) return;
  platform::PixelBuffer pixels;
  pixels.pixels = const_cast<uint8_t*>(image.Pixels());  // read only while drawn
  pixels.width = image.Width();
  pixels.height = image.Height();
  pixels.bytes_per_row = image.BytesPerRow();
  pixels.format = image.Format();
  LGStateScope scope(*this);
  m_target->DrawImage(pixels, ToPlatform(rect), BlendModeFromCode(draw_mode), quality);
}

void LDrawContext::DrawListBoxFrame(const CLRect& rect, bool active, bool focused) {
  if (!m_target || rect.IsEmpty()) return;
  LGStateScope scope(*this);
  m_target->DrawListBoxFrame(ToPlatform(rect), active, focused);
}

void LDrawContext::DrawSeparator(const CLRect& rect) {
  if (!m_target || rect.IsEmpty()) return;
  LGStateScope scope(*this);
  m_target->DrawSeparator(ToPlatform(rect));
}

void LDrawContext::DrawPopupButton(const CLRect& rect, uint32_t state) {
  if (!m_target || rect.IsEmpty()) return;
  LGStateScope scope(*this);
  m_target->DrawPopupButton(ToPlatform(rect), state);
}

LOriginScope::LOriginScope(LDrawContext& context, int32_t h, int32_t v)
    : m_context(context), m_remembered(context.m_origin) {
  if (h == 0 && v == 0) return;
  CLPoint& origin = m_context.m_origin;
  origin = {SaturatingAdd(origin.x, h), SaturatingAdd(origin.y, v)};
  const int32_t moved_h = origin.x - m_remembered.x;
  const int32_t moved_v = origin.y - m_remembered.y;
  m_context.m_pending = {SaturatingAdd(m_context.m_pending.x, -moved_h),
                         SaturatingAdd(m_context.m_pending.y, -moved_v)};
  m_context.m_marks |= LDrawContext::kOriginChanged | LDrawContext::kClipChanged;
  if (m_context.m_target) m_context.m_target->Translate(moved_h, moved_v);
}

LOriginScope::~LOriginScope() {
  CLPoint& origin = m_context.m_origin;
  if (origin == m_remembered) return;
  const int32_t moved_h = origin.x - m_remembered.x;
  const int32_t moved_v = origin.y - m_remembered.y;
  if (m_context.m_target) m_context.m_target->Translate(-moved_h, -moved_v);
  m_context.m_pending = {SaturatingAdd(m_context.m_pending.x, moved_h),
                         SaturatingAdd(m_context.m_pending.y, moved_v)};
  origin = m_remembered;
  m_context.m_marks |= LDrawContext::kOriginChanged | LDrawContext::kClipChanged;
}

LClipScope::LClipScope(LDrawContext& context, const CLRegion& region)
    : m_context(context), m_remembered(context.ApplyOffset()) {
  m_context.m_clip.Intersect(region);
  m_context.m_marks |= LDrawContext::kClipChanged;
}

LClipScope::~LClipScope() {
  m_context.m_clip = m_remembered;
  m_context.m_pending = {};
  m_context.m_marks |= LDrawContext::kClipChanged;
}

LColorScope::LColorScope(LDrawContext& context, const LHandle<LColor>& color)
    : m_context(context), m_remembered(context.m_color) {
  m_context.m_color = color;
  m_context.m_marks |= LDrawContext::kColorChanged;
}

LColorScope::~LColorScope() {
  m_context.m_color = m_remembered;
  m_context.m_marks |= LDrawContext::kColorChanged;
}

LGStateScope::LGStateScope(LDrawContext& context) : m_context(context), m_marks(context.m_marks) {
  if (m_context.m_target) m_context.m_target->Save();
  m_context.Flush();
}

LGStateScope::~LGStateScope() {
  if (m_context.m_target) m_context.m_target->Restore();
  m_context.m_marks = m_marks;
}
