// State buttons: the press gesture the button tracks itself, double clicks,
// the state bits and the preferred sizes.
#include "ui/controls/state_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "tests/support/control_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace state_button_test {

namespace {

using control_support::Headless;
using Messages = std::vector<std::string>;

class StateButtonTest : public ::testing::Test, protected control_support::ControlFrame {
 protected:
  StateButtonTest() {
    button.SetFrame({10, 10, 70, 30});
    dialog.Take();
  }

  // The mouse at `where` (the frame's coordinates are global ones here),
  // then `id` to the button; clicks are `ms` after the last.
  void Mouse(LEventId id, LMousePoint where, uint32_t ms = 1000) {
    mouse.Update(nullptr, where, 0);
    if (StrEqual(id, LMouse_Click)) {
      now.ms += ms;
      mouse.RecordClick(++presses, now, where);
    }
    LMessage(id, &mouse, &button).Send();
  }

  LMouseState mouse;
  CStateButton button{&frame};
  LTicks now{5000};
  uint64_t presses = 0;
  static constexpr LMousePoint kInside{20, 20};
  static constexpr LMousePoint kOutside{100, 20};
};

TEST_F(StateButtonTest, APressReleasedOutsideSendsPushAndUnpushButNoSelection) {
  Mouse(LMouse_Click, kInside);
  EXPECT_TRUE(Headless(button).IsHighlighted());
  Mouse(LMouse_Release, kOutside);
  EXPECT_FALSE(Headless(button).IsHighlighted());
  EXPECT_EQ(dialog.Take(), (Messages{"CStateButton_Push", "LPane_ReqCapture", "CStateButton_Unpush"}));

  // Out and back in: the look follows the mouse, and the release selects.
  Mouse(LMouse_Click, kInside);
  Mouse(LMouse_Move, kOutside);
  Mouse(LMouse_Move, kOutside);
  Mouse(LMouse_Move, kInside);
  Mouse(LMouse_Release, kInside);
  EXPECT_EQ(dialog.Take(), (Messages{"CStateButton_Push", "LPane_ReqCapture", "CStateButton_Unpush",
                                     "CStateButton_Push", "CStateButton_Unpush", "LStdCtl_Selected"}));
  Mouse(LMouse_Release, kInside);
  EXPECT_EQ(dialog.Take(), (Messages{"LMouse_Release"})) << "a release without a press is passed on";
}

TEST_F(StateButtonTest, ASecondQuickClickIsADoubleClickThatActsAsAClickWhenNobodyTakesIt) {
  Mouse(LMouse_Click, kInside);
  Mouse(LMouse_Release, kInside);
  dialog.Take();
  Mouse(LMouse_Click, kInside, 100);
  EXPECT_EQ(dialog.Take(), (Messages{"CStateButton_DblClk", "CStateButton_Push", "LPane_ReqCapture"}));
  Mouse(LMouse_Release, kInside);
  EXPECT_EQ(dialog.Take(), (Messages{"CStateButton_Unpush", "LStdCtl_Selected"}));
}

TEST_F(StateButtonTest, TheProgramSetsTheLookAndTheStateWithoutTellingTheParent) {
  button.SetHighlight(true);
  EXPECT_TRUE(Headless(button).IsHighlighted());
  EXPECT_EQ(button.StateBits(), CStateButton::kHighlighted);
  button.SetStateBits(CStateButton::kHighlighted, CStateButton::kHighlighted | CStateButton::kNotify);
  EXPECT_TRUE(dialog.Take().empty()) << "nothing changed";
  button.SetState(1);
  EXPECT_TRUE(button.IsOn());
  button.SetState(2);
  EXPECT_FALSE(button.IsOn()) << "only 1 is on";
  EXPECT_TRUE(dialog.Take().empty());
}

TEST_F(StateButtonTest, PreferredSizesFollowTheTitleAndTheSmallSize) {
  CStateButton small(&frame, {}, CStateButton::kSmall);
  button.SetTitle("GO");
  // Fixed metrics: 7 pixels a character, 14-pixel lines.
  EXPECT_EQ(button.PrefWidth(0), 2 * 7 + 16);
  EXPECT_EQ(button.PrefWidth(-13), 7);
  EXPECT_EQ(button.PrefWidth(-11), 5);
  EXPECT_EQ(small.PrefWidth(-11), 2);
  EXPECT_EQ(button.PrefHeight(0), 14 + 2 + 4);
  EXPECT_EQ(small.PrefHeight(0), 14 + 4);
  EXPECT_TRUE(Headless(small).IsSmall());
}

}  // namespace

}  // namespace state_button_test
