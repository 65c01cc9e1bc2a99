// The headless drawing context: paints nothing and records every paint, so
// tests can check what was filled, stroked or written where.
// Each call is recorded in the context's own (device) coordinates, that is
// with the current translation applied, together with the clip in force
// (also in device coordinates). A fill of several rectangles is recorded as
// one call per rectangle. Rectangles and clips are recorded as given, not
// cut: VisibleArea answers what a call could really have changed.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/drawing/draw_context.h"

namespace platform::headless {

struct DrawCall {
  enum class Kind : uint8_t { kFill, kStroke, kText, kPath, kImage, kListBoxFrame, kSeparator, kPopupButton };

  Kind kind = Kind::kFill;
  Rect rect;       // fill: the rectangle; text: the run's rectangle; image:
                   // where it is drawn; list-box frame: what it surrounds;
                   // separator: the rectangle it fills
  Point from, to;  // stroke ends
  int32_t width = 0;
  Color color;
  BlendMode blend = BlendMode::kNormal;
  std::string text;  // text runs: the text, font, alignment and mode
  FontSpec font;
  TextAlign align = TextAlign::kLeft;
  TextLayoutMode mode = TextLayoutMode::kHanging;
  std::vector<PathElement> path;  // paths, in device coordinates
  Size image_size;                // images: the size of the pixels drawn
  ImageQuality quality = ImageQuality::kDefault;  // images: the resampling asked for
  bool active = false, focused = false;  // list-box frames: the frame's state
  uint32_t state = 0;                    // pop-up buttons: 0 inactive, 1 active, 2 pressed
  // The clip rectangles in force; none: no clip was set.
  std::optional<std::vector<Rect>> clip;

  // The parts of `rect` (fills) inside the clip, as rectangles.
  std::vector<Rect> VisibleArea() const;
};

class RecordingDrawContext final : public DrawContext {
 public:
  void Save() override;
  void Restore() override;
  void Translate(int32_t h, int32_t v) override;
  void SetClip(std::span<const Rect> rects) override;
  void FillRects(std::span<const Rect> rects, const Color& color, BlendMode mode) override;
  void StrokeLine(Point from, Point to, int32_t width, const Color& color, BlendMode mode) override;
  void DrawText(const TextRun& run) override;
  void FillPath(std::span<const PathElement> path, const Color& color, BlendMode mode) override;
  void DrawImage(const PixelBuffer& image, const Rect& dest, BlendMode mode, ImageQuality quality) override;
  void DrawListBoxFrame(const Rect& rect, bool active, bool focused) override;
  void DrawSeparator(const Rect& rect) override;
  void DrawPopupButton(const Rect& rect, uint32_t state) override;

  const std::vector<DrawCall>& Calls() const noexcept { return m_calls; }
  // Only the fills, in order.
  std::vector<DrawCall> Fills() const;
  void ClearCalls() noexcept { m_calls.clear(); }

  // The current translation, and how many states are saved.
  Point Translation() const noexcept { return m_state.translation; }
  size_t SavedStates() const noexcept { return m_saved.size(); }

 private:
  struct State {
    Point translation;
    std::optional<std::vector<Rect>> clip;  // device coordinates
  };

  Rect ToDevice(const Rect& rect) const noexcept;
  Point ToDevice(Point point) const noexcept;

  State m_state;
  std::vector<State> m_saved;
  std::vector<DrawCall> m_calls;
};

}  // namespace platform::headless
