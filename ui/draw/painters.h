// Painters of areas and lines: a region, the frame of a rectangle, a list of
// rectangles, a straight line. Each is a small value that holds its colour (a
// null colour paints opaque black) and a draw mode (1 difference, 2 multiply, 3 screen,
// anything else normal), and paints in the context's current local
// coordinates inside its clip; the blend mode is normal again afterwards.
// A rectangle frame is the rectangle minus the rectangle moved inwards by the
// inset (horizontally by the first value, vertically by the second): the
// default inset (1, 1) gives a one-pixel frame just inside the rectangle, an
// inset of (0, 0) an empty frame.
// The image painter draws a picture so that its source rectangle (in the
// picture's pixels) lands on the destination rectangle, cut at the
// destination; with the smooth flag a scaled picture is resampled at the best
// quality the platform has.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/containers/handle.h"
#include "foundation/graphics/color_cache.h"
#include "foundation/graphics/image.h"
#include "ui/draw/draw_context.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class LRegionFill {
 public:
  LRegionFill() = default;
  LRegionFill(const CLRegion& region, const LHandle<LColor>& color, uint32_t draw_mode = 0)
      : region(region), color(color), draw_mode(draw_mode) {}

  // A null region paints nothing.
  void Fill(LDrawContext& context) const;

  CLRegion region;
  LHandle<LColor> color;
  uint32_t draw_mode = 0;
};

class LRectFrame {
 public:
  LRectFrame() = default;
  LRectFrame(const CLRect& rect, const LHandle<LColor>& color, uint32_t draw_mode = 0)
      : rect(rect), color(color), draw_mode(draw_mode) {}

  // The area the frame paints.
  CLRegion Area() const;
  void Draw(LDrawContext& context) const;

  CLPoint inset{1, 1};
  CLRect rect;
  LHandle<LColor> color;
  uint32_t draw_mode = 0;
};

class LRectListFill {
 public:
  LRectListFill() = default;
  LRectListFill(std::span<const CLRect> rects, const LHandle<LColor>& color, uint32_t draw_mode = 0)
      : rects(rects), color(color), draw_mode(draw_mode) {}

  // Nothing for an empty list. The rectangles must live through the call.
  void Draw(LDrawContext& context) const;

  std::span<const CLRect> rects;
  LHandle<LColor> color;
  uint32_t draw_mode = 0;
};

class LImagePainter {
 public:
  // Nothing without a valid picture.
  void Draw(LDrawContext& context) const;

  CLRect source;
  CLRect destination;
  LHandle<LImage> image;
  uint32_t draw_mode = 0;
  bool smooth = false;
};

// A straight line from `start` to `end`, `width` pixels wide (1 at first).
class LLine {
 public:
  LLine() = default;
  LLine(CLPoint start, CLPoint end, const LHandle<LColor>& color, uint32_t width = 1, uint32_t draw_mode = 0)
      : start(start), end(end), color(color), width(width), draw_mode(draw_mode) {}

  void Draw(LDrawContext& context) const;

  CLPoint start;
  CLPoint end;
  LHandle<LColor> color;
  uint32_t width = 1;
  uint32_t draw_mode = 0;
};
