/*
 * Computes rectangle edges without wraparound: moves, insets, centring, fitting and scaling widen
 * the 32-bit edges to 64 or 128 bits, do the arithmetic there and clamp on the way back.
 * Saturate32 is the usual last step; MapEdge clamps for itself because its result is still 128
 * bits wide. FitInto only sets a new size and then relies on CenterIn for the position.
 */
#include "ui/geometry/rect.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();

// The quotient rounded toward minus infinity.
__int128 FloorDiv(__int128 numerator, __int128 denominator) {
  __int128 quotient = numerator / denominator;
  // Built-in division truncates toward zero, so -7 / 2 gives -3; the signs differ and a remainder
  // is left, so it drops to -4.
  if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) --quotient;
  return quotient;
}

// Maps one edge: floor(((value - from_low) * to_size + from_size / 2) /
// from_size) + to_low, so edges before from_low round like those after it.
// The product of two 33-bit differences needs more than 64 bits.
int32_t MapEdge(int32_t value, int32_t from_low, int64_t from_size, int32_t to_low, int64_t to_size) {
  if (from_size == 0) return to_low;
  // Adding half of from_size sends ties upward: with from_low 0, from_size 10 and to_size 5, value
  // 5 gives (25 + 5) / 10 = 3 and value -5 gives (-25 + 5) / 10 = -2.
  const __int128 scaled =
      FloorDiv(static_cast<__int128>(int64_t{value} - from_low) * to_size + from_size / 2, from_size);
  const __int128 mapped = scaled + to_low;
  if (mapped < kMin32) return static_cast<int32_t>(kMin32);
  if (mapped > kMax32) return static_cast<int32_t>(kMax32);
  return static_cast<int32_t>(mapped);
}

}  // namespace

int32_t Saturate32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp(value, kMin32, kMax32));
}

int32_t SizeOf(int64_t extent) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(extent, 0, kMax32));
}

int32_t SaturatingAdd(int32_t a, int32_t b) noexcept { return Saturate32(int64_t{a} + b); }

// The edges saturate one by one, so a rectangle pushed against a limit loses width and can end up
// empty.
void CLRect::Offset(int32_t h, int32_t v) noexcept {
  left = SaturatingAdd(left, h);
  right = SaturatingAdd(right, h);
  top = SaturatingAdd(top, v);
  bottom = SaturatingAdd(bottom, v);
}

// Too large an inset leaves the edges crossed: 0..4 inset by 3 becomes 3..1, which IsEmpty reports
// as empty.
void CLRect::Inset(int32_t h, int32_t v) noexcept {
  left = Saturate32(int64_t{left} + h);
  top = Saturate32(int64_t{top} + v);
  right = Saturate32(int64_t{right} - h);
  bottom = Saturate32(int64_t{bottom} - v);
}

void CLRect::Normalize() noexcept {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
}

bool CLRect::Contains(CLPoint point) const noexcept {
  return left <= point.x && point.x < right && top <= point.y && point.y < bottom;
}

bool CLRect::SameSize(const CLRect& other) const noexcept {
  return Width() == other.Width() && Height() == other.Height();
}

bool CLRect::Overlaps(const CLRect& other) const noexcept {
  if (IsEmpty() || other.IsEmpty()) return false;
  return std::max(left, other.left) < std::min(right, other.right) &&
         std::max(top, other.top) < std::min(bottom, other.bottom);
}

void CLRect::UnionWith(const CLRect& other) noexcept {
  // An empty rectangle can still carry coordinates, which would otherwise stretch the result.
  if (other.IsEmpty()) return;
  if (IsEmpty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

void CLRect::Intersect(const CLRect& other) noexcept {
  // Rectangles that lie apart give crossed edges: 0..3 and 5..9 give 5..3.
  const CLRect common{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                      std::min(bottom, other.bottom)};
  *this = common.IsEmpty() ? CLRect{} : common;
}

void CLRect::CenterIn(const CLRect& other) noexcept {
  // Sums of two 32-bit edges fit in 64 bits; the moves then saturate.
  const int64_t dx = ((int64_t{other.left} + other.right) - (int64_t{left} + right)) / 2;
  const int64_t dy = ((int64_t{other.top} + other.bottom) - (int64_t{top} + bottom)) / 2;
  left = Saturate32(left + dx);
  right = Saturate32(right + dx);
  top = Saturate32(top + dy);
  bottom = Saturate32(bottom + dy);
}

void CLRect::FitInto(const CLRect& other) noexcept {
  const int64_t own_w = Width();
  const int64_t own_h = Height();
  const int64_t fit_w = other.Width();
  const int64_t fit_h = other.Height();
  // Each product is at most 2^33 * 2^33: 128 bits keep it exact.
  __int128 height_at_full_width = 0;
  __int128 width_at_full_height = 0;
  // Adding the divisor less one rounds up. For 100 x 50 into 60 x 20, the full width needs height
  // 30, more than 20, so the result is 40 x 20.
  if (own_w > 0) height_at_full_width = (static_cast<__int128>(own_h) * fit_w + own_w - 1) / own_w;
  if (own_h > 0) width_at_full_height = (static_cast<__int128>(own_w) * fit_h + own_h - 1) / own_h;
  __int128 new_w = fit_w;
  __int128 new_h = height_at_full_width;
  if (fit_h < height_at_full_width) {
    new_w = width_at_full_height;
    new_h = fit_h;
  }
  auto clamp = [](__int128 value) {
    // 2^40 lies beyond any 32-bit edge distance yet adds to an edge safely within 64 bits, so
    // Saturate32 still sees an oversized value.
    return static_cast<int64_t>(std::clamp<__int128>(value, int64_t{-1} << 40, int64_t{1} << 40));
  };
  right = Saturate32(left + clamp(new_w));
  bottom = Saturate32(top + clamp(new_h));
  CenterIn(other);
}

void CLRect::Map(const CLRect& from, const CLRect& to) noexcept {
  const int64_t from_w = from.Width();
  const int64_t from_h = from.Height();
  const int64_t to_w = to.Width();
  const int64_t to_h = to.Height();
  left = MapEdge(left, from.left, from_w, to.left, to_w);
  right = MapEdge(right, from.left, from_w, to.left, to_w);
  top = MapEdge(top, from.top, from_h, to.top, to_h);
  bottom = MapEdge(bottom, from.top, from_h, to.top, to_h);
}
