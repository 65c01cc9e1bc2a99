// Integer pixel geometry: the rectangle and point value types that every
// pane, window and drawing operation measures with.
// A rectangle is left, top, right, bottom; right and bottom are exclusive and
// y grows downwards; it is empty when left >= right or top >= bottom.
// Coordinates never wrap: offsets and insets saturate at the 32-bit limits,
// and centring, fitting and mapping compute in wider integers before they
// saturate back to 32 bits.
// The platform interfaces have their own plain point and rectangle with the
// same meaning; the conversions below copy the four (two) words.
// Plain values: any thread, no allocation.
#pragma once

#include <cstdint>

#include "platform/drawing/geometry.h"

struct CLPoint {
  int32_t x = 0;
  int32_t y = 0;

  bool operator==(const CLPoint&) const = default;
};

struct CLRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const CLRect&) const = default;

  // Width and height as 64-bit values, so that no size overflows.
  int64_t Width() const noexcept { return int64_t{right} - left; }
  int64_t Height() const noexcept { return int64_t{bottom} - top; }
  bool IsEmpty() const noexcept { return left >= right || top >= bottom; }

  // Adds h to left and right and v to top and bottom.
  void Offset(int32_t h, int32_t v) noexcept;
  // left += h, top += v, right -= h, bottom -= v: positive values shrink,
  // negative values grow.
  void Inset(int32_t h, int32_t v) noexcept;
  // Swaps left/right when right < left and top/bottom when bottom < top.
  void Normalize() noexcept;
  // left <= x < right and top <= y < bottom.
  bool Contains(CLPoint point) const noexcept;
  bool SameSize(const CLRect& other) const noexcept;
  // Both non-empty and sharing at least one pixel.
  bool Overlaps(const CLRect& other) const noexcept;
  // An empty `other` changes nothing; an empty rectangle takes `other`;
  // otherwise grows to cover both.
  void UnionWith(const CLRect& other) noexcept;
  // Keeps the common part; all zero when nothing is common (touching edges
  // share nothing).
  void Intersect(const CLRect& other) noexcept;
  // Moves the rectangle, keeping its size, so that its centre matches
  // `other`'s (each half-difference truncated toward zero).
  void CenterIn(const CLRect& other) noexcept;
  // The largest size with this rectangle's aspect ratio that fits `other`
  // (each scaled side rounded up), centred in `other`.
  void FitInto(const CLRect& other) noexcept;
  // Maps the rectangle from the frame `from` onto the frame `to`, scaling
  // each axis and rounding to the nearest pixel; a zero-width (zero-height)
  // `from` puts both edges of that axis on `to`'s left (top).
  void Map(const CLRect& from, const CLRect& to) noexcept;
};

// a + b, held at the 32-bit limits instead of wrapping.
int32_t SaturatingAdd(int32_t a, int32_t b) noexcept;
// A wide value held at the 32-bit limits.
int32_t Saturate32(int64_t value) noexcept;
// A wide extent as a size: held between 0 and the 32-bit maximum.
int32_t SizeOf(int64_t extent) noexcept;

// The same rectangle and point as the platform interfaces' values.
inline platform::Rect ToPlatform(const CLRect& rect) noexcept {
  return {rect.left, rect.top, rect.right, rect.bottom};
}
inline CLRect FromPlatform(const platform::Rect& rect) noexcept {
  return {rect.left, rect.top, rect.right, rect.bottom};
}
inline platform::Point ToPlatform(CLPoint point) noexcept { return {point.x, point.y}; }
inline CLPoint FromPlatform(platform::Point point) noexcept { return {point.x, point.y}; }
