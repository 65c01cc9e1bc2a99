// Scroll bars: the parts the user uses and how the bar moves when nobody
// takes them, the range that enables the bar, and its thickness.
#include "ui/controls/scroll_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/native_control_headless.h"
#include "tests/support/control_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scroll_bar_test {

namespace {

using control_support::Headless;
using platform::ScrollPart;
using Messages = std::vector<std::string>;

// Takes the bar's part messages while told to, as a scroll frame does.
class BarOwner final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    seen.emplace_back(in.Id());
    // The change message shares the prefix and must be excluded, or a parent that takes parts
    // would swallow it as well. The id check also justifies the cast below, as these ids come from
    // a scroll bar.
    if (take_parts && !in.Is(LScrollBar_Change) && std::string(in.Id()).starts_with("LScrollBar_")) {
      // The value has to be read here: once a taken thumb message returns, the bar is back at its
      // old value.
      value_seen = static_cast<LScrollBar*>(in.Origin())->GetValue();
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  bool take_parts = false;
  // Lies outside the ranges used with it, so a value that was never read stands out.
  int32_t value_seen = -1;
  Messages seen;
};

// The owner is declared before the frame and the frame before the bar, so each outlives what
// points to it. Activation sends messages of its own, which the constructor drops.
class ScrollBarTest : public ::testing::Test {
 protected:
  ScrollBarTest() {
    frame.ChangeState(LPaneState::kShown);
    frame.ChangeState(LPaneState::kActivate);
    owner.seen.clear();
  }

  BarOwner owner;
  LFrame frame{&owner, nullptr};
  LScrollBar bar{&frame, true, true};
};

// Lines move by 1 and pages by the page step of 10, held to the range: 95 + 10 stops at 100. A bar
// already at its end still sends the part message but no change. The thumb column matters only for
// kThumb.
TEST_F(ScrollBarTest, APartNobodyTakesMovesTheBarAndBecomesAChange) {
  struct Case {
    ScrollPart part;
    int32_t start;
    int32_t thumb;
    int32_t expected;
    Messages messages;
  };
  const Case kCases[] = {
      {ScrollPart::kLineUp, 50, 0, 49, {"LScrollBar_Up", "LScrollBar_Change"}},
      {ScrollPart::kLineDown, 50, 0, 51, {"LScrollBar_Dw", "LScrollBar_Change"}},
      {ScrollPart::kPageUp, 50, 0, 40, {"LScrollBar_PgUp", "LScrollBar_Change"}},
      {ScrollPart::kPageDown, 95, 0, 100, {"LScrollBar_PgDw", "LScrollBar_Change"}},
      {ScrollPart::kThumb, 50, 70, 70, {"LScrollBar_Thumb", "LScrollBar_Change"}},
      {ScrollPart::kLineUp, 0, 0, 0, {"LScrollBar_Up"}},
      {ScrollPart::kPageDown, 100, 0, 100, {"LScrollBar_PgDw"}},
  };
  for (const Case& c : kCases) {
    bar.SetValues(c.start, 0, 100, 10);
    owner.seen.clear();
    EXPECT_TRUE(Headless(bar).Scroll(c.part, c.thumb));
    EXPECT_EQ(bar.GetValue(), c.expected) << int(c.part) << " from " << c.start;
    EXPECT_EQ(owner.seen, c.messages) << int(c.part) << " from " << c.start;
  }
}

TEST_F(ScrollBarTest, APartTheParentTakesLeavesTheBarWhereTheProgramSetsIt) {
  bar.SetValues(50, 0, 100, 10);
  owner.take_parts = true;
  EXPECT_TRUE(Headless(bar).Scroll(ScrollPart::kPageDown));
  // Untaken, the page step would have led to 60.
  EXPECT_EQ(bar.GetValue(), 50) << "held back";
  EXPECT_TRUE(Headless(bar).Scroll(ScrollPart::kThumb, 80));
  EXPECT_EQ(owner.value_seen, 80) << "the thumb's place is read during the message";
  EXPECT_EQ(bar.GetValue(), 50);
  EXPECT_EQ(owner.seen, (Messages{"LScrollBar_PgDw", "LScrollBar_Thumb"}));
}

// Being enabled needs both a range and an active pane. The steps take away one and then the other,
// and check that neither makes up for the lack of the other.
TEST_F(ScrollBarTest, ABarWithoutARangeIsDisabledWhateverItsPaneSays) {
  EXPECT_FALSE(Headless(bar).IsEnabled()) << "made with no range";
  bar.SetValues(5, 0, 20, 4);
  EXPECT_TRUE(Headless(bar).IsEnabled());
  EXPECT_EQ(Headless(bar).PageStep(), 4);
  // The value 5 lies outside 7 to 7 and is pulled to the minimum.
  bar.SetValues(5, 7, 7, 4);
  EXPECT_FALSE(Headless(bar).IsEnabled());
  EXPECT_EQ(bar.GetValue(), 7) << "no range: the minimum";
  // The native bar drops the old range too, so no stale thumb is left.
  EXPECT_EQ(Headless(bar).Minimum(), 7);
  EXPECT_EQ(Headless(bar).Maximum(), 7);
  EXPECT_EQ(Headless(bar).Value(), 7);
  // The maximum of -2 is raised to the minimum, which gives the range 3 to 3 and the value 3.
  bar.SetValues(0, 3, -2, 4);
  EXPECT_EQ(Headless(bar).Minimum(), 3) << "a maximum below the minimum is an empty range";
  EXPECT_EQ(Headless(bar).Maximum(), 3);
  EXPECT_EQ(Headless(bar).Value(), 3);
  bar.ChangeState(LPaneState::kDeactivate);
  bar.ChangeState(LPaneState::kActivate);
  EXPECT_FALSE(Headless(bar).IsEnabled()) << "activation changes nothing";
  // A disabled bar refuses the user's scroll altogether, unlike an enabled one at its end, which
  // returns true.
  EXPECT_FALSE(Headless(bar).Scroll(ScrollPart::kLineDown));
  bar.SetValues(5, 0, 20, 4);
  bar.ChangeState(LPaneState::kDeactivate);
  EXPECT_FALSE(Headless(bar).IsEnabled());
}

// The thickness follows the bar's direction: the upright bar is one width across and four long,
// and the one lying down swaps the two.
TEST_F(ScrollBarTest, ABarIsOneScrollBarWidthThickAndFourLong) {
  LScrollBar across(&frame, false, false);
  constexpr int32_t kWidth = platform::headless::HeadlessNativeControls::kScrollBarWidth;
  EXPECT_EQ(bar.PrefWidth(0), kWidth);
  EXPECT_EQ(bar.PrefHeight(0), 4 * kWidth);
  EXPECT_EQ(across.PrefWidth(0), 4 * kWidth);
  EXPECT_EQ(across.PrefHeight(0), kWidth);
  EXPECT_FALSE(Headless(across).IsContinuous());
}

}  // namespace

}  // namespace scroll_bar_test
