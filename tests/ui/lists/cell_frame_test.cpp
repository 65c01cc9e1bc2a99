// Cell frames: Tab cycles the focus among the cell's fields and never leaves
// the cell; while drawing from a kept environment, the frame answers that
// environment and collects what its panes invalidate instead of passing it up.
#include "ui/lists/cell_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/pane_support.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cell_frame_test {

namespace {

using pane_support::TestFrame;

// A field that takes the focus.
class Field : public LPane {
 public:
  Field(LPane& cell, const CLRect& rect) : LPane(&cell, &cell) {
    SetFrame(rect);
    ChangeState(LPaneState::kFocusRingInside);
  }
};

// The cell's owner and parent: counts the keys that reach it.
class ListStandIn : public TestFrame {
 public:
  using TestFrame::TestFrame;
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LKeyboard_Down)) ++keys;
    return TestFrame::Handle(in);
  }
  int keys = 0;
};

class CellFrameTest : public ::testing::Test {
 protected:
  CellFrameTest() {
    cell.SetFrame({10, 20, 130, 40});
    cell.ChangeState(LPaneState::kShown);
    cell.ChangeState(LPaneState::kActivate);
  }
  void PressTab(uint32_t modifiers = 0) {
    platform::KeyEvent tab;
    tab.characters = "\t";
    tab.modifiers = modifiers;
    keys.DeliverKeyDown(std::move(tab), &cell);
  }
  LPane* Focused() const { return cell.FocusedChild(); }

  LKeyState keys;
  ListStandIn list{nullptr, {0, 0, 300, 300}};
  CCellFrame cell{&list};
  Field first{cell, {5, 2, 35, 18}};
  Field second{cell, {45, 2, 75, 18}};
  Field third{cell, {85, 2, 115, 18}};
};

TEST_F(CellFrameTest, TabCyclesThroughTheFieldsAndNeverLeavesTheCell) {
  first.RequestFocus();
  ASSERT_EQ(Focused(), &first);
  PressTab();
  EXPECT_EQ(Focused(), &second);
  PressTab();
  PressTab();
  EXPECT_EQ(Focused(), &first);  // wrapped inside the cell
  PressTab(platform::kEventShift);
  EXPECT_EQ(Focused(), &third);
  EXPECT_EQ(list.keys, 0);
}

TEST_F(CellFrameTest, AKeptEnvironmentIsAnsweredAndInvalidationsAreCollected) {
  cell.BeginDrawCache();
  ASSERT_TRUE(cell.HasDrawCache());
  LDrawEnv env;
  first.GetDrawEnv(env);
  EXPECT_EQ(env.origin, (CLPoint{10, 20}));  // the cell's top left in the stand-in's window

  list.invalidations.clear();
  second.ChangeState(LPaneState::kHide);  // invalidates its frame
  EXPECT_TRUE(list.invalidations.empty());
  CLRegion redraw;
  CLRegion erase;
  cell.EndDrawCache(redraw, erase);
  EXPECT_FALSE(cell.HasDrawCache());
  EXPECT_EQ(redraw, CLRegion::Create({55, 22, 85, 38}));  // in the list's coordinates
  EXPECT_EQ(erase, redraw);

  // A cell with a background erases for itself.
  cell.SetBackground(LColorSpec::FromIndex(3));
  cell.BeginDrawCache();
  second.ChangeState(LPaneState::kShow);
  cell.EndDrawCache(redraw, erase);
  EXPECT_EQ(redraw, CLRegion::Create({55, 22, 85, 38}));
  EXPECT_TRUE(erase.IsNull());

  // Without the cache, invalidations go up again.
  third.ChangeState(LPaneState::kHide);
  EXPECT_FALSE(list.invalidations.empty());
}

}  // namespace

}  // namespace cell_frame_test
