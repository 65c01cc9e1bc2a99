// Conversions between the program's integer rectangles and the drawing
// platform's floating-point ones (origin and size in doubles).
// Integer to float is exact. Float to integer first takes the smallest
// integer rectangle that holds the float one (a negative size counts from
// the other edge), then holds every edge inside the 32-bit range, so a
// rectangle wider than that range ends at 0x7FFFFFFF rather than wrapping;
// a NaN edge counts as 0.
// Plain values: any thread.
#pragma once

#include "foundation/containers/array.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

struct CLFloatRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const CLFloatRect&) const = default;
};

CLFloatRect RectToFloatRect(const CLRect& rect) noexcept;
CLRect FloatRectToRect(const CLFloatRect& rect) noexcept;
// The region's rectangles (band by band, left to right), each converted;
// `rects` is emptied first. False when memory ran out.
bool RegionToFloatRects(const CLRegion& region, LArray<CLFloatRect>& rects);
