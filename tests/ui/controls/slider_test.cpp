// Sliders: the parent's veto of a press, the busy drag and its messages,
// and the orientation that follows the frame.
#include "ui/controls/slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/control_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace slider_test {

namespace {

using control_support::Headless;
using Messages = std::vector<std::string>;

// Consumes "CSlider_Click" while told to.
class SliderDialog final : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    // Recorded before the refusal, so a refused click still shows up in the list.
    seen.emplace_back(in.Id());
    if (refuse && in.Is(CSlider_Click)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  bool refuse = false;
  Messages seen;
};

class SliderTest : public ::testing::Test {
 protected:
  // Range and value are set before the record is emptied, so a test sees only the messages of its
  // own gesture.
  SliderTest() {
    frame.ChangeState(LPaneState::kShown);
    frame.ChangeState(LPaneState::kActivate);
    slider.SetRange(0, 256);
    slider.SetValue(100);
    dialog.seen.clear();
  }

  SliderDialog dialog;
  LFrame frame{&dialog, nullptr};
  CSlider slider{&frame};
};

// After the refused press no drag is under way, so the drag to 200 and the release change nothing
// and send nothing.
TEST_F(SliderTest, AParentThatConsumesTheClickKeepsTheSliderStill) {
  dialog.refuse = true;
  EXPECT_FALSE(Headless(slider).Press());
  Headless(slider).Drag(200);
  Headless(slider).Release();
  EXPECT_EQ(slider.GetIntValue(), 100);
  EXPECT_FALSE(slider.IsBusy());
  EXPECT_EQ(dialog.seen, (Messages{"CSlider_Click"}));
}

TEST_F(SliderTest, ADragSendsChangesAndTheReleaseSelectsWhileTheProgramWaits) {
  ASSERT_TRUE(Headless(slider).Press());
  EXPECT_TRUE(slider.IsBusy());
  Headless(slider).Drag(120);
  // Neither moves the slider nor sends a message: the two changes expected below come from the
  // drags to 120 and 300.
  slider.SetValue(10);
  EXPECT_EQ(slider.GetIntValue(), 120) << "the program's value waits while the user drags";
  Headless(slider).Drag(300);
  // The drag to 300 is held to the maximum of 256.
  EXPECT_EQ(slider.GetIntValue(), 256);
  Headless(slider).Release();
  EXPECT_FALSE(slider.IsBusy());
  EXPECT_EQ(dialog.seen, (Messages{"CSlider_Click", "CSlider_Change", "CSlider_Change", "LStdCtl_Selected"}));
  // The same call that had no effect during the drag works again after the release.
  slider.SetValue(10);
  EXPECT_EQ(slider.GetIntValue(), 10);
  // Both start at -1, which is neither end of the range, so the checks prove that GetRange() wrote
  // them.
  int32_t minimum = -1;
  int32_t maximum = -1;
  slider.GetRange(minimum, maximum);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 256);
}

// Orientation is worked out again on each change of frame: 100 by 22 lies flat, 22 by 100 stands.
TEST_F(SliderTest, ASliderStandsUprightInAFrameTallerThanWide) {
  slider.SetFrame({0, 0, 100, 22});
  EXPECT_FALSE(Headless(slider).IsVertical());
  slider.SetFrame({0, 0, 22, 100});
  EXPECT_TRUE(Headless(slider).IsVertical());
  EXPECT_EQ(slider.PrefWidth(0), CSlider::kDefaultThickness);
  EXPECT_EQ(slider.PrefHeight(0), CSlider::kDefaultThickness);
}

}  // namespace

}  // namespace slider_test
