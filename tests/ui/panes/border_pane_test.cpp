// Border panes: the one-pixel ring they draw and the only area they
// invalidate.
#include "ui/panes/border_pane.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace border_pane_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

// Works on a copy, because Inset changes the rectangle in place. For {10, 10, 50, 30} the inner
// part is {11, 11, 49, 29}, which leaves four edges one pixel thick.
CLRegion Ring(const CLRect& rect) {
  CLRect inner = rect;
  inner.Inset(1, 1);
  CLRegion ring = CLRegion::Create(rect);
  ring.Subtract(inner);
  return ring;
}

TEST(BorderPane, ShowingHidingAndRecolouringInvalidateOnlyTheRing) {
  RecordingOwner owner;
  TestFrame frame(&owner, {0, 0, 200, 100});
  LBorderPane border(&frame, &frame);
  border.SetFrame({10, 10, 50, 30});
  // Hiding and showing invalidate only a pane that is on screen, so it is shown first and what
  // that recorded is cleared.
  border.ChangeState(LPaneState::kShown);
  frame.invalidations.clear();

  border.ChangeState(LPaneState::kHide);
  border.ChangeState(LPaneState::kShow);
  border.SetColor(LColorSpec::FromRGB(255, 0, 0));
  border.SetColor(LColorSpec::FromRGB(255, 0, 0));
  // Four changes give three invalidations: the second SetColor repeats the colour already set.
  ASSERT_EQ(frame.invalidations.size(), 3u);
  for (const auto& invalidation : frame.invalidations) {
    EXPECT_TRUE(invalidation.redraw == Ring({10, 10, 50, 30}));
    EXPECT_TRUE(invalidation.erase == Ring({10, 10, 50, 30})) << "a hidden ring must not stay painted";
  }

  // Takes the pane off screen while its visible flag stays set, so the kHide below is a real
  // change of state and still invalidates nothing.
  border.ChangeState(LPaneState::kNotShown);
  frame.invalidations.clear();
  border.ChangeState(LPaneState::kHide);
  EXPECT_TRUE(frame.invalidations.empty()) << "not on screen: nothing to redraw";
  // The point lies inside the frame, so the null result does not come from missing the rectangle.
  EXPECT_EQ(border.HitTest({20, 20}), nullptr);
}

TEST(BorderPane, DrawsAOnePixelFrameInItsColour) {
  RecordingOwner owner;
  TestFrame frame(&owner, {0, 0, 200, 100});
  LBorderPane border(&frame, &frame);
  border.SetFrame({10, 10, 50, 30});
  border.SetColor(LColorSpec::FromRGB(0, 0, 255));
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
  // The pane draws in its parent's coordinates, which is why the fills can be compared with the
  // frame without an offset.
  border.Draw(context);
  CLRegion painted;
  for (const auto& call : surface.Fills()) {
    EXPECT_EQ(call.color, platform::Color::Rgb(0, 0, 255));
    // Joining the fills leaves open how the ring is split into rectangles; only the covered area
    // counts.
    painted.Union(CLRect{call.rect.left, call.rect.top, call.rect.right, call.rect.bottom});
  }
  EXPECT_TRUE(painted == Ring({10, 10, 50, 30}));
}

}  // namespace

}  // namespace border_pane_test
