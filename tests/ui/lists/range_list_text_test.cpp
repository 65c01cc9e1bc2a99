#include "ui/lists/range_list_text.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace range_list_text_test {

namespace {

struct Side {
  std::vector<CLRect> cells;  // each rectangle a run of selected indices
  int32_t kind;
};

CLRegion RegionOf(const std::vector<CLRect>& rects) {
  CLRegion region;
  for (const CLRect& rect : rects) region.Union(rect);
  return region;
}

TEST(RangeListText, ReadsNumbersAndRangesIntoZeroBasedSetsOnEachSide) {
  struct Case {
    std::string_view text;
    Side first;
    Side second;
  };
  const Case cases[] = {
      {"5", {{{4, 0, 5, 1}}, 1}, {{}, 0}},
      {"8-3", {{{2, 0, 8, 1}}, 2}, {{}, 0}},
      {"1,3", {{{0, 0, 1, 1}, {2, 0, 3, 1}}, 2}, {{}, 0}},
      {"1 3", {{{0, 0, 1, 1}, {2, 0, 3, 1}}, 2}, {{}, 0}},
      {"1-4/21", {{{0, 0, 4, 1}}, 2}, {{{20, 0, 21, 1}}, 1}},
      {"  1-8, 12/21;22", {{{0, 0, 8, 1}, {11, 0, 12, 1}}, 2}, {{{20, 0, 22, 1}}, 2}},
      {"abc 5", {{}, 0}, {{}, 0}},
      {"2 word 5", {{{1, 0, 2, 1}}, 1}, {{}, 0}},
      {"7-", {{{6, 0, 7, 1}}, 2}, {{}, 0}},
      {"/3", {{}, 0}, {{{2, 0, 3, 1}}, 1}},
      {"", {{}, 0}, {{}, 0}},
      // 0 names no item: nothing is added, and a side left empty is no
      // "single" selection.
      {"0", {{}, 0}, {{}, 0}},
      {"0-3", {{{0, 0, 3, 1}}, 2}, {{}, 0}},
      {"4/0", {{{3, 0, 4, 1}}, 1}, {{}, 0}},
      // A run of digits longer than any index saturates instead of wrapping.
      {"123456789012345678901234567890", {{{2147483646, 0, 2147483647, 1}}, 1}, {{}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LCharSrc src(c.text);
    LRangeListSpec desc;
    desc.Parse(src);
    EXPECT_EQ(desc.First(), RegionOf(c.first.cells));
    EXPECT_EQ(desc.FirstKind(), c.first.kind);
    EXPECT_EQ(desc.Second(), RegionOf(c.second.cells));
    EXPECT_EQ(desc.SecondKind(), c.second.kind);
  }
}

TEST(RangeListText, ASecondParseStartsFromEmptySets) {
  LRangeListSpec desc;
  LCharSrc first("1-4/5");
  desc.Parse(first);
  LCharSrc second("9");
  desc.Parse(second);
  EXPECT_EQ(desc.First(), CLRegion::Create({8, 0, 9, 1}));
  EXPECT_TRUE(desc.Second().IsNull());
  EXPECT_EQ(desc.SecondKind(), 0);
}

}  // namespace

}  // namespace range_list_text_test
