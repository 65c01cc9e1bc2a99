/*
 * Checks the order in which an iterator visits the cells of a region. One helper builds the region
 * from single cells, another drains an iterator into a list, and the tests compare that list with
 * the expected sequence.
 */
#include "ui/lists/cell_set_iter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cell_set_iter_test {

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;  // (column, row)

CLRegion SetOf(const Cells& cells) {
  CLRegion set;
  // Right and bottom edges are exclusive, so column 3, row 4 becomes the rectangle {3, 4, 4, 5}.
  for (const auto& [column, row] : cells) set.Union(CLRect{column, row, column + 1, row + 1});
  return set;
}

Cells Walk(const CLRegion& set, bool by_column, bool backwards) {
  LCellSetIter iter(set, by_column, backwards);
  Cells cells;
  while (iter.Next()) cells.emplace_back(iter.Column(), iter.Row());
  EXPECT_FALSE(iter.Next()) << "stays past the end";
  return cells;
}

TEST(CellSetIter, WalksTheSetInEachOrder) {
  // Columns 0-2; rows 1, 4 and a gap of untouched rows between them.
  const Cells set = {{1, 1}, {3, 4}, {0, 4}, {2, 1000000}, {0, 1000000}};
  struct Case {
    bool by_column;
    bool backwards;
    Cells expected;
  };
  // Going backwards reverses the whole sequence, not just the outer axis: by row, {2, 1000000}
  // then comes before {0, 1000000}.
  const Case cases[] = {
      {false, false, {{1, 1}, {0, 4}, {3, 4}, {0, 1000000}, {2, 1000000}}},
      {false, true, {{2, 1000000}, {0, 1000000}, {3, 4}, {0, 4}, {1, 1}}},
      {true, false, {{0, 4}, {0, 1000000}, {1, 1}, {2, 1000000}, {3, 4}}},
      {true, true, {{3, 4}, {2, 1000000}, {1, 1}, {0, 1000000}, {0, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "by column " << c.by_column << ", backwards " << c.backwards);
    EXPECT_EQ(Walk(SetOf(set), c.by_column, c.backwards), c.expected);
  }
}

TEST(CellSetIter, BlocksAreWalkedCellByCellAndResetStartsOver) {
  CLRegion set = CLRegion::Create({0, 0, 2, 2});
  // Row 1 crosses both blocks, so its cells 0, 1 and 5 come together before row 2.
  set.Union(CLRect{5, 1, 6, 3});
  EXPECT_EQ(Walk(set, false, false), (Cells{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {5, 1}, {5, 2}}));
  EXPECT_EQ(Walk(set, true, true), (Cells{{5, 2}, {5, 1}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}));

  // Two steps reach {1, 0}; after the reset, one step must land on {0, 0} again.
  LCellSetIter iter(set, false, false);
  ASSERT_TRUE(iter.Next());
  ASSERT_TRUE(iter.Next());
  iter.Reset();
  ASSERT_TRUE(iter.Next());
  EXPECT_EQ(std::make_pair(iter.Column(), iter.Row()), std::make_pair(0, 0));

  EXPECT_TRUE(Walk(CLRegion(), false, false).empty());
  EXPECT_TRUE(Walk(CLRegion(), true, true).empty());
}

}  // namespace

}  // namespace cell_set_iter_test
