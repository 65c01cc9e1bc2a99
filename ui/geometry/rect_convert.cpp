/*
 * Converts rectangles between integer edges and floating-point origin and size; the way back
 * orders the edges, rounds them outward and only then clamps them.
 */
#include "ui/geometry/rect_convert.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

int32_t ClampEdge(double edge) noexcept {
  // NaN would fail both comparisons below and reach the cast, which is undefined for it.
  if (std::isnan(edge)) return 0;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  if (edge <= kLow) return std::numeric_limits<int32_t>::min();
  if (edge >= kHigh) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(edge);
}

}  // namespace

CLFloatRect RectToFloatRect(const CLRect& rect) noexcept {
  return {static_cast<double>(rect.left), static_cast<double>(rect.top), static_cast<double>(rect.Width()),
          static_cast<double>(rect.Height())};
}

CLRect FloatRectToRect(const CLFloatRect& rect) noexcept {
  double left = rect.x;
  double right = rect.x + rect.width;
  double top = rect.y;
  double bottom = rect.y + rect.height;
  // Ordering comes before rounding so that floor gets the smaller edge: x 5.5 with width -3 gives
  // 2.5..5.5 and then 2..6.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  return {ClampEdge(std::floor(left)), ClampEdge(std::floor(top)), ClampEdge(std::ceil(right)),
          ClampEdge(std::ceil(bottom))};
}

bool RegionToFloatRects(const CLRegion& region, LArray<CLFloatRect>& rects) {
  rects.RemoveAll();
  LArray<CLRect> integer_rects;
  if (!region.GetRects(integer_rects)) return false;
  for (uint32_t i = 0; i < integer_rects.Count(); ++i) {
    // On failure `rects` keeps what was converted so far.
    if (!rects.Append(RectToFloatRect(integer_rects[i]))) return false;
  }
  return true;
}
