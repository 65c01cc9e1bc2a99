// List dividers: which boundary a point catches, and what a drag of it tells
// the owner.
#include "ui/dividers/list_divider.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/runtime/mouse_state.h"
#include "tests/support/pane_support.h"
#include "ui/lists/list_pane.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace list_divider_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

// Five columns of 20 x 20 cells that may shrink to 5 pixels.
class Grid : public LListPane {
 public:
  explicit Grid(LPane* parent) : LListPane(parent, parent, LListSelTracker::kModeSingle) {
    SetCellSize(20, 20);
    InsertColumns(0, 5);
    InsertRows(0, 1);
  }
  void DrawCell(LDrawContext&, CLPoint, const CLRect&) override {}
  int32_t PrefWidth(int32_t hint) override { return hint < 0 ? 0 : 5; }
};

class ListDividerTest : public ::testing::Test {
 protected:
  ListDividerTest() {
    grid.SetFrame({0, 0, 100, 20});
    divider.SetFrame({0, 0, 100, 20});
  }
  void Mouse(LEventId id, int32_t x) {
    mouse.Update(nullptr, {x, 10}, 0);
    LMessage(id, &mouse, &divider).Send();
  }
  int Changes() const {
    int count = 0;
    for (const auto& seen : owner.seen) count += seen.id == std::string(CListDivider_Change);
    return count;
  }

  LMouseState mouse;
  RecordingOwner owner;
  TestFrame parent{&owner, {0, 0, 200, 100}};
  Grid grid{&parent};
  CListDivider divider{&parent, grid};
};

TEST_F(ListDividerTest, CatchesABoundaryOnlyWithinTwoPixels) {
  struct Case {
    int32_t x;
    int32_t boundary;
  };
  const Case cases[] = {
      {20, 0}, {18, 0}, {22, 0}, {23, -1}, {17, -1},  // the edge between columns 0 and 1
      {41, 1}, {100 - 1, 4},                          // the last column's trailing edge
      {1, -1},                                        // column 0's leading edge never
      {10, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(divider.BoundaryAt({c.x, 10}), c.boundary) << c.x;
    EXPECT_EQ(divider.HitTest({c.x, 10}) == &divider, c.boundary >= 0) << c.x;
  }
}

TEST_F(ListDividerTest, ReleaseWhereTheDragBeganSendsNoChange) {
  Mouse(LMouse_Click, 21);
  EXPECT_EQ(divider.DragPos(), 20);
  Mouse(LMouse_Move, 30);
  Mouse(LMouse_Move, 21);
  Mouse(LMouse_Release, 21);
  EXPECT_EQ(Changes(), 0);
  EXPECT_EQ(divider.DragPos(), -1);
  EXPECT_EQ(divider.CellWidth(), 20);
}

TEST_F(ListDividerTest, DragSharesTheLengthAmongTheCellsUpToTheBoundary) {
  Mouse(LMouse_Click, 40);  // boundary after column 1: two cells
  Mouse(LMouse_Move, 50);
  Mouse(LMouse_Release, 50);
  EXPECT_EQ(Changes(), 1);
  EXPECT_EQ(divider.CellWidth(), 25);
  // Far to the left the drag stops at twice the preferred width.
  Mouse(LMouse_Click, 40);
  Mouse(LMouse_Move, -500);
  EXPECT_EQ(divider.DragPos(), 10);
  Mouse(LMouse_Release, -500);
  EXPECT_EQ(divider.CellWidth(), 5);
  EXPECT_EQ(Changes(), 2);
}

TEST_F(ListDividerTest, ClickOffABoundaryIsLeftToThePane) {
  Mouse(LMouse_Click, 10);
  EXPECT_EQ(divider.DragPos(), -1);
  Mouse(LMouse_Release, 10);
  EXPECT_EQ(Changes(), 0);
}

}  // namespace

}  // namespace list_divider_test
