// The push button: what it tells its owner while pressed, what it redraws,
// and how it draws its two looks.
#include "ui/buttons/push_btn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace push_btn_test {

namespace {

using pane_support::TestFrame;
using platform::headless::DrawCall;
using platform::headless::RecordingDrawContext;

// Drives a push button with mouse messages and checks three records: the ids its owner receives,
// the areas its frame is told to invalidate, and the calls it makes on a recording surface. The
// owner answers every message with an empty one, so the capture request is recorded but not
// granted; tracking still works because the fixture addresses each message to the button itself.
// Showing the button happens in the constructor, which then empties both records so that a test
// counts only its own effects.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    return LMessage::Empty();
  }
  std::vector<std::string> ids;
};

class PushButtonTest : public testing::Test {
 protected:
  PushButtonTest() {
    button.SetFrame({20, 20, 80, 40});
    button.ChangeState(LPaneState::kShown);
    frame.invalidations.clear();
    owner.ids.clear();
  }
  void Mouse(LEventId id, LMousePoint where) {
    // The message carries a pointer to this mouse state, so the position has to be in place before
    // the message is sent.
    mouse.Update(nullptr, where, 0);
    LMessage(id, &mouse, &button).Send();
  }

  LMouseState mouse;
  Owner owner;
  TestFrame frame{nullptr, {0, 0, 200, 200}};
  CPushBtn button{&owner, &frame};
};

// Moving to (100, 100) already leaves the frame and sends the unpush, so neither the second move
// outside nor the release there adds a message or a redraw.
TEST_F(PushButtonTest, PressLeaveAndReleaseOutsideSendPushAndUnpushOnly) {
  Mouse(LMouse_Click, {30, 30});
  Mouse(LMouse_Move, {100, 100});
  Mouse(LMouse_Move, {110, 100});
  Mouse(LMouse_Release, {100, 100});
  EXPECT_EQ(owner.ids, (std::vector<std::string>{CPushBtn_Push, LPane_ReqCapture, CPushBtn_Unpush}));
  EXPECT_EQ(frame.invalidations.size(), 2u) << "one redraw per change of the look";
}

TEST_F(PushButtonTest, AFaceColourKeepsThePressRedrawFromErasing) {
  Mouse(LMouse_Click, {30, 30});
  ASSERT_EQ(frame.invalidations.size(), 1u);
  EXPECT_EQ(frame.invalidations[0].erase, CLRegion::Create(button.Frame()));

  button.SetFaceColor(LColorSpec::FromRGB(255, 128, 128));
  button.SetFaceColor(LColorSpec::FromRGB(255, 128, 128));
  button.SetTitle("Go");
  button.SetTitle("Go");
  // One redraw comes from the press, one from the first colour and one from the first title; the
  // repeated calls add none.
  EXPECT_EQ(frame.invalidations.size(), 3u) << "only changes redraw";
  Mouse(LMouse_Release, {30, 30});
  EXPECT_EQ(frame.invalidations.back().redraw, CLRegion::Create(button.Frame()));
  EXPECT_TRUE(frame.invalidations.back().erase.IsNull());
}

TEST_F(PushButtonTest, PressedLookSwapsTheBevelFillsTheFaceAndLowersTheTitle) {
  button.SetTitle("Go");
  auto draw = [&] {
    // Each call records on a fresh surface, so the indexes below start at 0 for both looks.
    RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 200}));
    button.Draw(context);
    return surface.Calls();
  };
  const std::vector<DrawCall> up = draw();
  Mouse(LMouse_Click, {30, 30});
  const std::vector<DrawCall> down = draw();

  const auto selection = platform::Color::System(platform::SystemColor::kSelectedTextBackground);
  const auto window = platform::Color::System(platform::SystemColor::kWindowBackground);
  const auto text = platform::Color::System(platform::SystemColor::kText);
  ASSERT_EQ(up.size(), 5u) << "four bevel sides and the title";
  EXPECT_EQ(up[0].color, selection) << "light top when up";
  EXPECT_EQ(up[2].color, text) << "the shadow side shows on the window's background";
  for (size_t side = 0; side < 4; ++side) EXPECT_NE(up[side].color, window) << "every edge shows before a press";
  ASSERT_EQ(down.size(), 6u) << "the face, the bevel and the title";
  // The face is the frame shrunk by one pixel on each side. Drawn first, it moves the bevel to
  // indexes 1 to 4 and the title to 5.
  EXPECT_EQ(down[0].rect, (platform::Rect{21, 21, 79, 39}));
  EXPECT_EQ(down[1].color, text) << "the bevel swaps while pressed";
  EXPECT_EQ(down[3].color, selection);
  EXPECT_EQ(down[5].rect.top, up[4].rect.top + 1);
  EXPECT_EQ(up[4].text, "Go");
}

TEST_F(PushButtonTest, PreferredSizeLeavesRoomAroundTheTitle) {
  button.SetTitle("Stop");
  EXPECT_EQ(button.PrefWidth(0), button.TitleStyle().GetWidth() + 8);
  EXPECT_EQ(button.PrefHeight(0), button.TitleStyle().GetHeight() + 6);
}

}  // namespace

}  // namespace push_btn_test
