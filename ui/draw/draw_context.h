// The drawing context every pane draws through: a platform drawing surface
// (platform/drawing/draw_context.h) plus the framework's own drawing state, the
// current origin, the clip as a region and the current colour.
// The state changes lazily. Scopes change it and mark what changed; the clip
// reaches the platform only when a painter paints (Flush, inside a
// graphics-state scope). Moving the origin translates the platform at once
// and leaves a pending offset that is folded into the clip region the next
// time the clip is needed, so the clip is always in the current local
// coordinates. A null clip region is an empty clip: nothing is painted.
// Scopes are stack objects that nest strictly; each destructor puts back what
// its constructor changed.
// A context without a platform surface (a measuring context) keeps the state
// and paints nothing.
// Standard colours: 0 to 2 window background, 3 selection background, 4 and
// 5 focus indicator, 6 text background, 7 text; any other index, and colours
// without one, paint their RGB bytes and alpha. A null colour is opaque black.
// Draw modes: 1 difference, 2 multiply, 3 screen, anything else normal.
// Main thread only.
#pragma once

#include <cstdint>

#include <span>

#include "foundation/containers/handle.h"
#include "foundation/graphics/color_cache.h"
#include "foundation/graphics/image.h"
#include "platform/drawing/draw_context.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class LDrawContext {
 public:
  // `clip` is in the surface's coordinates; `target` may be null.
  LDrawContext(platform::DrawContext* target, const CLRegion& clip);
  virtual ~LDrawContext() = default;
  LDrawContext(const LDrawContext&) = delete;
  LDrawContext& operator=(const LDrawContext&) = delete;

  platform::DrawContext* Target() const noexcept { return m_target; }
  // The current origin in the surface's coordinates.
  CLPoint Origin() const noexcept { return m_origin; }
  // Folds the pending offset into the clip and answers it, in the current
  // local coordinates.
  const CLRegion& ApplyOffset();
  const LHandle<LColor>& CurrentColor() const noexcept { return m_color; }
  // Set by a window frame just before it draws its panes.
  bool IsDrawing() const noexcept { return m_drawing; }
  void SetDrawing(bool drawing) noexcept { m_drawing = drawing; }

  // Brings the pending clip into the platform surface; nothing without one.
  void Flush();

  // Painting, each in its own graphics-state scope; the blend mode is normal
  // again afterwards. Coordinates are local.
  void FillRegion(const CLRegion& region, const LColor* color, uint32_t draw_mode);
  void FillRect(const CLRect& rect, const LColor* color, uint32_t draw_mode);
  void StrokeLine(CLPoint from, CLPoint to, int32_t width, const LColor* color,
                  uint32_t draw_mode);
  // The run's rectangle is local too.
  void DrawText(const platform::TextRun& run);
  // Fills an outline (local coordinates, non-zero winding).
  void FillPath(std::span<const platform::PathElement> path, const LColor* color,
                uint32_t draw_mode);
  // Draws a valid picture scaled into the rectangle, combined by the draw
  // mode and resampled with the quality asked for.
  void DrawImage(const LImage& image, const CLRect& rect, uint32_t draw_mode = 0,
                 platform::ImageQuality quality = platform::ImageQuality::kDefault);
  // The theme's list-box frame just outside the rectangle.
  void DrawListBoxFrame(const CLRect& rect, bool active, bool focused);
  // The theme's separator line in the rectangle (horizontal when it is
  // wider than high).
  void DrawSeparator(const CLRect& rect);
  // The theme's pop-up button over the rectangle: state 0 inactive, 1
  // active, 2 pressed.
  void DrawPopupButton(const CLRect& rect, uint32_t state);

 private:
  friend class LOriginScope;
  friend class LClipScope;
  friend class LColorScope;
  friend class LGStateScope;

  static constexpr uint8_t kOriginChanged = 1;
  static constexpr uint8_t kClipChanged = 2;
  static constexpr uint8_t kColorChanged = 4;

  platform::DrawContext* const m_target;
  CLRegion m_clip;
  LHandle<LColor> m_color;
  CLPoint m_pending;  // still to be added to the clip
  CLPoint m_origin;
  bool m_drawing = false;
  uint8_t m_marks = kClipChanged;  // the surface has not seen the clip yet
};

// Moves the origin by (h, v) for the scope's life.
class LOriginScope {
 public:
  LOriginScope(LDrawContext& context, int32_t h, int32_t v);
  ~LOriginScope();
  LOriginScope(const LOriginScope&) = delete;
  LOriginScope& operator=(const LOriginScope&) = delete;

 private:
  LDrawContext& m_context;
  const CLPoint m_remembered;
};

// Narrows the clip to its intersection with `region` (local coordinates).
class LClipScope {
 public:
  LClipScope(LDrawContext& context, const CLRegion& region);
  ~LClipScope();
  LClipScope(const LClipScope&) = delete;
  LClipScope& operator=(const LClipScope&) = delete;

 private:
  LDrawContext& m_context;
  CLRegion m_remembered;
};

// Sets the current colour (what text is drawn in).
class LColorScope {
 public:
  LColorScope(LDrawContext& context, const LHandle<LColor>& color);
  ~LColorScope();
  LColorScope(const LColorScope&) = delete;
  LColorScope& operator=(const LColorScope&) = delete;

 private:
  LDrawContext& m_context;
  LHandle<LColor> m_remembered;
};

// Saves the platform's graphics state and flushes the pending state into it;
// the destructor restores both the platform's state and the change marks.
class LGStateScope {
 public:
  explicit LGStateScope(LDrawContext& context);
  ~LGStateScope();
  LGStateScope(const LGStateScope&) = delete;
  LGStateScope& operator=(const LGStateScope&) = delete;

 private:
  LDrawContext& m_context;
  const uint8_t m_marks;
};

// The platform colour a shared colour paints with (see the header comment).
platform::Color ToPlatformColor(const LColor* color) noexcept;
platform::BlendMode BlendModeFromCode(uint32_t draw_mode) noexcept;
