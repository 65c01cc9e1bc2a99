// The painting surface of one drawing pass: a window's paint, an offscreen
// picture, or nothing at all for a measuring context.
// It keeps a stack of graphics states, each a translation and a clip; every
// paint happens in the current (translated) coordinates and only inside the
// clip. The program's own drawing state (origin, clip region, current colour)
// lives above this interface and reaches it when a painter paints: the
// painter saves the state, sets the clip, paints and restores.
// The Qt backend paints through a QPainter on the window's widget or on a
// picture's pixels (qt/qt_draw_context.h); the headless backend records every
// call (headless/recording_draw_context.h). A drawing surface over pixels in
// memory comes from pixel_surface.h.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "platform/drawing/draw_types.h"
#include "platform/text/text_metrics.h"

namespace platform {

class DrawContext {
 public:
  DrawContext() = default;
  virtual ~DrawContext() = default;
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  // Pushes / pops the translation and the clip. Pops without a push are
  // ignored.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // Moves the origin by (h, v): later coordinates are relative to it.
  virtual void Translate(int32_t h, int32_t v) = 0;
  // Replaces the clip of the current state by the union of the rectangles,
  // given in current coordinates; no rectangles: nothing is painted until the
  // state is restored. The backend's own limit (the window's invalid area)
  // always applies as well.
  virtual void SetClip(std::span<const Rect> rects) = 0;

  // Fills each rectangle (sides exclusive, no antialiasing).
  virtual void FillRects(std::span<const Rect> rects, const Color& color, BlendMode mode) = 0;
  // A straight line `width` pixels thick through the centres of the pixels
  // `from` and `to`, both ends included.
  virtual void StrokeLine(Point from, Point to, int32_t width, const Color& color,
                          BlendMode mode) = 0;
  // Lays the run out as its mode says and paints it (text_metrics.h).
  virtual void DrawText(const TextRun& run) = 0;
  // Fills the outline (non-zero winding), antialiased.
  virtual void FillPath(std::span<const PathElement> path, const Color& color,
                        BlendMode mode) = 0;
  // Draws the pixels scaled into `dest`, top row at the top, combined with
  // what is there by `mode` and resampled as `quality` says when the size
  // changes. The pixels are read during the call only.
  virtual void DrawImage(const PixelBuffer& image, const Rect& dest, BlendMode mode,
                         ImageQuality quality) = 0;
  // Draws the theme's list-box frame just outside `rect`: the frame of an
  // active list when `active`, with the focus ring as well when `focused`.
  virtual void DrawListBoxFrame(const Rect& rect, bool active, bool focused) = 0;
  // Draws the theme's separator line inside `rect`: a horizontal line when
  // the rectangle is wider than high, else a vertical one.
  virtual void DrawSeparator(const Rect& rect) = 0;
  // Draws the theme's pop-up button (a closed drop-down) over `rect`, with
  // its arrow at the right end: state 0 inactive, 1 active, 2 pressed.
  virtual void DrawPopupButton(const Rect& rect, uint32_t state) = 0;
};

}  // namespace platform
