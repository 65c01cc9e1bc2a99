/*
 * Checks the rectangle arithmetic that changes a rectangle in place, and the point and overlap
 * queries. The arithmetic runs from one table: each row starts from a rectangle, applies one
 * change through a helper and states the edges expected afterwards. Many rows sit at the ends of
 * the 32-bit range, where plain integer sums or products would overflow.
 */
#include "ui/geometry/rect.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rect_test {

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Takes the rectangle by value, so an operation that returns its result in place can be written as
// a single expression in a table row.
CLRect After(CLRect rect, const std::function<void(CLRect&)>& change) {
  change(rect);
  return rect;
}

TEST(Rect, OperationsKeepTheirEdgeCases) {
  struct Case {
    const char* what;
    CLRect got;
    CLRect want;
  };
  // Some rows worked out: fitting 3 x 1 into 10 x 10 gives width 10 and height 10/3, rounded up to
  // 4, then (10 - 4) / 2 = 3 puts it at 3 to 7. Mapping edges 1 and 2 from a width of 3 to one of
  // 4 gives 1.33 and 2.67, so 1 and 3. Offset clamps each edge separately: -100 to 10 moved by
  // kMax keeps its left at kMax - 100 while the right stops at kMax, so the width drops from 110
  // to 100. A rectangle with reversed edges, such as 50 to 40, counts as empty in a union.
  const Case cases[] = {
      {"touching rectangles share nothing", After({0, 0, 10, 10}, [](CLRect& r) { r.Intersect({10, 0, 20, 10}); }),
       {0, 0, 0, 0}},
      {"disjoint rectangles intersect to all zero",
       After({5, 5, 10, 10}, [](CLRect& r) { r.Intersect({20, 20, 30, 30}); }), {0, 0, 0, 0}},
      {"overlap keeps the common part", After({0, 0, 10, 10}, [](CLRect& r) { r.Intersect({5, -5, 20, 5}); }),
       {5, 0, 10, 5}},
      {"empty takes the other", After({3, 3, 3, 9}, [](CLRect& r) { r.UnionWith({10, 10, 20, 20}); }),
       {10, 10, 20, 20}},
      {"an empty other changes nothing", After({10, 10, 20, 20}, [](CLRect& r) { r.UnionWith({50, 50, 40, 60}); }),
       {10, 10, 20, 20}},
      {"fit a wide rectangle into a square", After({0, 0, 100, 50}, [](CLRect& r) { r.FitInto({0, 0, 40, 40}); }),
       {0, 10, 40, 30}},
      {"fit a tall rectangle into a wide one", After({0, 0, 10, 30}, [](CLRect& r) { r.FitInto({0, 0, 90, 60}); }),
       {35, 0, 55, 60}},
      {"fit rounds the scaled side up", After({0, 0, 3, 1}, [](CLRect& r) { r.FitInto({0, 0, 10, 10}); }),
       {0, 3, 10, 7}},
      {"fit of huge sizes does not overflow",
       After({0, 0, 2000000000, 1000000000}, [](CLRect& r) { r.FitInto({0, 0, 2000000000, 2000000000}); }),
       {0, 500000000, 2000000000, 1500000000}},
      {"centre truncates toward zero", After({0, 0, 3, 3}, [](CLRect& r) { r.CenterIn({0, 0, 10, 10}); }),
       {3, 3, 6, 6}},
      {"centre of a far rectangle", After({kMax - 10, 0, kMax, 10}, [](CLRect& r) { r.CenterIn({kMin, 0, kMin + 10, 10}); }),
       {kMin, 0, kMin + 10, 10}},
      {"offset saturates instead of wrapping",
       After({-100, -5, 10, 5}, [](CLRect& r) { r.Offset(kMax, kMin); }), {kMax - 100, kMin, kMax, kMin + 5}},
      {"negative inset grows", After({0, 0, 10, 10}, [](CLRect& r) { r.Inset(-2, -3); }), {-2, -3, 12, 13}},
      {"inset saturates", After({kMin, 0, kMax, 10}, [](CLRect& r) { r.Inset(-5, 0); }), {kMin, 0, kMax, 10}},
      {"normalize swaps reversed edges", After({10, 20, 0, 5}, [](CLRect& r) { r.Normalize(); }), {0, 5, 10, 20}},
      {"map doubles and shifts", After({1, 2, 3, 4}, [](CLRect& r) { r.Map({0, 0, 10, 10}, {100, 100, 120, 120}); }),
       {102, 104, 106, 108}},
      {"map rounds to the nearest pixel", After({1, 0, 2, 3}, [](CLRect& r) { r.Map({0, 0, 3, 3}, {0, 0, 4, 4}); }),
       {1, 0, 3, 4}},
      {"map rounds edges before the frame like those after it",
       After({0, 0, 100, 50}, [](CLRect& r) { r.Map({50, 0, 100, 50}, {10, 10, 60, 60}); }), {-40, 10, 60, 60}},
      {"map from a zero-width frame puts the edges on the target's left",
       After({5, 1, 9, 2}, [](CLRect& r) { r.Map({0, 0, 0, 4}, {50, 0, 60, 8}); }), {50, 2, 50, 4}},
      {"map of the whole number line keeps 64-bit products exact",
       After({kMin, kMin, kMax, kMax}, [](CLRect& r) { r.Map({kMin, kMin, kMax, kMax}, {0, 0, 100, 100}); }),
       {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    // The changes have all run by now, while the table was built; the trace names the row that a
    // mismatch belongs to.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(Rect, ContainsLeavesOutTheRightAndBottomEdges) {
  const CLRect rect{0, 0, 10, 10};
  EXPECT_TRUE(rect.Contains({0, 0}));
  EXPECT_TRUE(rect.Contains({9, 9}));
  EXPECT_FALSE(rect.Contains({10, 5}));
  EXPECT_FALSE(rect.Contains({5, 10}));
  // Column 10 is already outside the first rectangle, so sharing that edge is no overlap; the next
  // case shares just the pixel at 9, 9.
  EXPECT_FALSE(rect.Overlaps({10, 0, 20, 10}));
  EXPECT_TRUE(rect.Overlaps({9, 9, 20, 20}));
  EXPECT_FALSE(rect.Overlaps({5, 5, 5, 8}));  // an empty rectangle overlaps nothing
}

}  // namespace

}  // namespace rect_test
