// Plain point, size and rectangle values for the platform interfaces, which sit
// below every library and so cannot use the user interface's own geometry
// (ui/geometry/rect.h converts between the two).
// Integer pixels with y growing downwards; a rectangle is left, top, right,
// bottom with right and bottom exclusive, empty when left >= right or
// top >= bottom. Global coordinates have their origin at the top left of the
// first screen; each operation says which coordinates it uses.
// Plain values: any thread.
#pragma once

#include <cstdint>

namespace platform {

struct Point {
  int32_t x = 0;
  int32_t y = 0;

  bool operator==(const Point&) const = default;
};

struct Size {
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const Size&) const = default;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const Rect&) const = default;

  // 64-bit, so that no size overflows.
  int64_t Width() const noexcept { return int64_t{right} - left; }
  int64_t Height() const noexcept { return int64_t{bottom} - top; }
  bool IsEmpty() const noexcept { return left >= right || top >= bottom; }
};

}  // namespace platform
