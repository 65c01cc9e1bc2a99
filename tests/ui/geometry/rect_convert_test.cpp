// Integer and floating-point rectangles: exact one way, the smallest
// holding integer rectangle the other, never past the 32-bit range.
#include "ui/geometry/rect_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rect_convert_test {

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

// The input holds left, top, width and height, the result four edges. For {1.5, 2.25, 3.0, 4.0}
// the edges are 1.5 to 4.5 and 2.25 to 6.25: the near ones round down to 1 and 2, the far ones up
// to 5 and 7. Each edge is clamped on its own, so a rectangle wholly past the range ends up empty
// at the limit, and a NaN edge becomes 0.
TEST(RectConvert, FloatRectBecomesTheSmallestIntegerRectHoldingIt) {
  struct Case {
    const char* what;
    CLFloatRect in;
    CLRect out;
  };
  const Case kCases[] = {
      {"whole numbers", {10, 20, 30, 40}, {10, 20, 40, 60}},
      {"fractions widen outwards", {1.5, 2.25, 3.0, 4.0}, {1, 2, 5, 7}},
      {"negative fractions", {-1.5, -0.5, 1.0, 0.25}, {-2, -1, 0, 0}},
      {"negative size counts from the other edge", {10, 10, -4, -2}, {6, 8, 10, 10}},
      {"wider than 32 bits", {0, 0, 5e9, 10}, {0, 0, kMax, 10}},
      {"left of the 32-bit range", {-3e9, 0, 3e9 + 10, 10}, {kMin, 0, 10, 10}},
      {"entirely past the range", {3e9, -4e9, 1, 1}, {kMax, kMin, kMax, kMin}},
      {"not a number", {std::nan(""), 5, 10, 10}, {0, 5, 0, 15}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FloatRectToRect(c.in), c.out) << c.what;
  }
}

TEST(RectConvert, IntegerRectsGoThereAndBackUnchanged) {
  // The last rectangle is 4294967295 wide, more than int32_t can hold, but a double carries that
  // exactly.
  const CLRect kRects[] = {{-5, 7, 100, 20}, {0, 0, 0, 0}, {kMin, kMin, kMax, kMax}};
  for (const CLRect& rect : kRects) {
    const CLFloatRect converted = RectToFloatRect(rect);
    EXPECT_EQ(converted.width, static_cast<double>(rect.Width()));
    EXPECT_EQ(FloatRectToRect(converted), rect);
  }
}

TEST(RectConvert, RegionGivesOneFloatRectPerRectangle) {
  CLRegion region = CLRegion::Create({0, 0, 10, 10});
  // The gap from 10 to 20 keeps the two rectangles from merging into one.
  region.Union(CLRect{20, 0, 25, 10});
  LArray<CLFloatRect> rects;
  rects.Append({1, 1, 1, 1});  // emptied first
  ASSERT_TRUE(RegionToFloatRects(region, rects));
  ASSERT_EQ(rects.Count(), 2u);
  EXPECT_EQ(rects[0], (CLFloatRect{0, 0, 10, 10}));
  EXPECT_EQ(rects[1], (CLFloatRect{20, 0, 5, 10}));
  // A null region is a success with no rectangles, not a failure.
  ASSERT_TRUE(RegionToFloatRects(CLRegion(), rects));
  EXPECT_EQ(rects.Count(), 0u);
}

}  // namespace

}  // namespace rect_convert_test
