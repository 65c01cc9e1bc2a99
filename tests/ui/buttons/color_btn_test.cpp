// The colour button: what a press and an enable change
// redraw, where the outline and the colour go, and the focus on click.
#include "ui/buttons/color_btn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_btn_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

// Holds a shown button that reports to a recording owner and invalidates a recording frame. The
// owner and the frame are declared before the button because its constructor takes their
// addresses. The constructor clears both records after the setup calls, so a test counts just the
// messages and redraws its own steps cause.
class ColorButtonTest : public testing::Test {
 protected:
  ColorButtonTest() {
    button.SetFrame({10, 10, 30, 24});
    button.ChangeState(LPaneState::kShown);
    frame.invalidations.clear();
    owner.seen.clear();
  }

  LMouseState mouse;
  RecordingOwner owner;
  TestFrame frame{nullptr, {0, 0, 100, 100}};
  CColorBtn button{&owner, &frame};
};

TEST_F(ColorButtonTest, PressAndEnableChangesRedrawBothOutlines) {
  // The outline is one pixel smaller than the frame and moves by one pixel when pressed: {10, 10,
  // 29, 23} up, {11, 11, 30, 24} down. Their union lacks the frame's top-right and bottom-left
  // corner pixels, so invalidating the whole frame would not match.
  CLRegion outlines = CLRegion::Create({10, 10, 29, 23});
  outlines.Union(CLRect{11, 11, 30, 24});
  mouse.Update(nullptr, {15, 15}, 0);
  LMessage(LMouse_Click, &mouse, &button).Send();
  ASSERT_EQ(frame.invalidations.size(), 1u);
  EXPECT_EQ(frame.invalidations[0].redraw, outlines);
  // The press has not been released here, and disabling adds a single further invalidation of the
  // same region.
  button.ChangeState(LPaneState::kDisable);
  ASSERT_EQ(frame.invalidations.size(), 2u);
  EXPECT_EQ(frame.invalidations[1].redraw, outlines);
}

TEST_F(ColorButtonTest, AClickAsksForTheFocusOnlyWhenTheButtonTakesItOnClicks) {
  // The pointer is placed first, inside the frame, because the messages carry the mouse state and
  // no position of their own.
  mouse.Update(nullptr, {15, 15}, 0);
  LMessage(LMouse_Click, &mouse, &button).Send();
  LMessage(LMouse_Release, &mouse, &button).Send();
  ASSERT_EQ(owner.seen.size(), 2u);
  EXPECT_EQ(owner.seen[0].id, LPane_ReqCapture);
  // The press asks for the capture and the release inside replies with the choice; the exact count
  // of two shows that no focus request came between them.
  EXPECT_EQ(owner.seen[1].id, CColorBtn_rSelected);

  owner.seen.clear();
  button.ChangeState(LPaneState::kFocusOnClick);
  LMessage(LMouse_Click, &mouse, &button).Send();
  ASSERT_FALSE(owner.seen.empty());
  // The focus request has to come first, ahead of whatever else the press sends.
  EXPECT_EQ(owner.seen[0].id, LPane_ReqFocus);
}

TEST_F(ColorButtonTest, DrawsTheColourInsideAnOutlineThatMovesWhilePressed) {
  button.SetColor({255, 128, 0});
  // Draws on a new recorder at each call, so the result holds one drawing pass and the helper can
  // be called again after the state changes.
  auto fills = [&] {
    platform::headless::RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
    button.Draw(context);
    return surface.Fills();
  };
  const auto up = fills();
  ASSERT_FALSE(up.empty());
  // The colour sits one pixel inside the raised outline: {10, 10, 29, 23} shrinks to {11, 11, 28,
  // 22}.
  EXPECT_EQ(up[0].rect, (platform::Rect{11, 11, 28, 22}));
  EXPECT_EQ(up[0].color, platform::Color::Rgb(255, 128, 0));
  mouse.Update(nullptr, {15, 15}, 0);
  LMessage(LMouse_Click, &mouse, &button).Send();
  // Without a release the button is still pressed, so the colour has moved with the outline by one
  // pixel right and down.
  EXPECT_EQ(fills()[0].rect, (platform::Rect{12, 12, 29, 23}));
}

}  // namespace

}  // namespace color_btn_test
