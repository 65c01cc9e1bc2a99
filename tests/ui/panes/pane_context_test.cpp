// The pane's drawing context: origin, clip and background from the pane's
// drawing environment, undone when it closes.
#include "ui/panes/pane_context.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pane_context_test {

namespace {

using platform::headless::RecordingDrawContext;

TEST(PaneContext, OpensAtThePaneOriginInsideItsClipAndClosesBack) {
  RecordingDrawContext surface;
  LDrawEnv env;
  env.graphics = &surface;
  env.clip = CLRegion::Create({100, 50, 150, 80});
  env.origin = {100, 50};
  env.background = LColor::FromIndex(1);
  {
    LPaneContext context(env);
    EXPECT_EQ(context.Origin(), (CLPoint{100, 50}));
    EXPECT_EQ(context.ApplyOffset(), CLRegion::Create({0, 0, 50, 30}));
    EXPECT_TRUE(LHandle<LColor>::SameAs(context.CurrentColor(), env.background));
    context.FillRect({0, 0, 10, 10}, nullptr, 0);
  }
  EXPECT_EQ(surface.Translation(), (platform::Point{0, 0}));
  ASSERT_EQ(surface.Calls().size(), 1u);
  EXPECT_EQ(surface.Calls()[0].rect, (platform::Rect{100, 50, 110, 60}));
}

}  // namespace

}  // namespace pane_context_test
