// Tab order: reading order whatever the list order, both directions, the
// wrap, and the children that Tab must skip.
#include "ui/panes/tab_order.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace tab_order_test {

namespace {

using pane_support::TestFrame;

class Grid : public ::testing::Test {
 protected:
  // Two rows of two; the top row's right child sits a little lower than its
  // left one. Created in shuffled list order.
  Grid() {
    Add("bottom-right", {60, 50, 100, 70});
    Add("top-left", {10, 10, 50, 30});
    Add("bottom-left", {10, 50, 50, 70});
    Add("top-right", {60, 12, 100, 32});
  }

  LPane& Add(const std::string& name, const CLRect& rect) {
    auto pane = std::make_unique<LPane>(&frame, &frame);
    pane->SetFrame(rect);
    pane->ChangeState(LPaneState::kFocusRingInside);  // takes the focus
    names[pane.get()] = name;
    panes.push_back(std::move(pane));
    return *panes.back();
  }

  // The focused child after one Tab, and whether the search wrapped.
  std::string Tab(bool backward, bool* wrapped = nullptr) {
    const bool result = TabNext(frame.children, frame.focused_child, order, false, backward);
    if (wrapped) *wrapped = result;
    return frame.focused_child ? names[frame.focused_child] : "none";
  }

  std::vector<std::string> Tabs(int count, bool backward) {
    std::vector<std::string> seen;
    for (int i = 0; i < count; ++i) seen.push_back(Tab(backward));
    return seen;
  }

  TestFrame frame{nullptr, {0, 0, 200, 100}};
  LArray<uint32_t> order;
  std::vector<std::unique_ptr<LPane>> panes;
  std::map<const LPane*, std::string> names;
};

TEST_F(Grid, TabRunsInReadingOrderAndWrapsWithinTheFrame) {
  bool wrapped = false;
  EXPECT_EQ(Tab(false, &wrapped), "top-left");
  EXPECT_TRUE(wrapped);  // starting without a focused child counts as a wrap
  EXPECT_EQ(Tab(false, &wrapped), "top-right");
  EXPECT_FALSE(wrapped);
  EXPECT_EQ(Tabs(2, false), (std::vector<std::string>{"bottom-left", "bottom-right"}));
  EXPECT_EQ(Tab(false, &wrapped), "top-left");
  EXPECT_TRUE(wrapped);
}

TEST_F(Grid, ShiftTabRunsTheOtherWay) {
  EXPECT_EQ(Tabs(5, true), (std::vector<std::string>{"bottom-right", "bottom-left", "top-right",
                                                      "top-left", "bottom-right"}));
}

TEST_F(Grid, DisabledHiddenAndClippedChildrenAreSkipped) {
  panes[3]->ChangeState(LPaneState::kDisable);  // top-right
  panes[2]->ChangeState(LPaneState::kHide);     // bottom-left
  Add("clipped", {250, 10, 290, 30});           // right of the frame's area
  EXPECT_EQ(Tabs(3, false), (std::vector<std::string>{"top-left", "bottom-right", "top-left"}));
  EXPECT_EQ(Tabs(2, true), (std::vector<std::string>{"bottom-right", "top-left"}));
}

TEST_F(Grid, NoChildTakingTheFocusEndsTheSearch) {
  for (auto& pane : panes) pane->ChangeState(LPaneState::kNoFocusRing);
  bool wrapped = false;
  EXPECT_EQ(Tab(false, &wrapped), "none");
  EXPECT_TRUE(wrapped);
  // With a focused child that is the only one taking the focus, the search
  // comes back to it.
  panes[1]->ChangeState(LPaneState::kFocusRingInside);
  EXPECT_EQ(Tab(false), "top-left");
  EXPECT_EQ(Tab(false, &wrapped), "top-left");
  EXPECT_TRUE(wrapped);
}

TEST(TabOrder, EqualRectanglesKeepTheirListOrder) {
  TestFrame frame(nullptr, {0, 0, 100, 100});
  LPane first(&frame, &frame), second(&frame, &frame);
  first.SetFrame({10, 10, 20, 20});
  second.SetFrame({10, 10, 20, 20});
  LArray<uint32_t> order;
  ASSERT_TRUE(BuildTabOrder(frame.children, order));
  ASSERT_EQ(order.Count(), 2u);
  EXPECT_EQ(order[0], 1u);
  EXPECT_EQ(order[1], 2u);
}

}  // namespace

}  // namespace tab_order_test
