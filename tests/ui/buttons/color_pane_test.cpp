// The passive colour pane: it fills its frame with its colour, and clicks go
// through it.
#include "ui/buttons/color_pane.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_pane_test {

namespace {

using pane_support::TestFrame;

TEST(ColorPane, FillsItsFrameAndLetsClicksThrough) {
  TestFrame frame{nullptr, {0, 0, 100, 100}};
  LColorPane pane(&frame, &frame);
  pane.SetFrame({5, 5, 15, 15});
  EXPECT_EQ(pane.HitTest({8, 8}), nullptr);
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
  pane.Draw(context);
  EXPECT_TRUE(surface.Calls().empty()) << "no colour, nothing drawn";
  pane.SetColor(LColorSpec::FromRGB(1, 2, 3));
  pane.Draw(context);
  ASSERT_EQ(surface.Calls().size(), 1u);
  EXPECT_EQ(surface.Calls()[0].rect, (platform::Rect{5, 5, 15, 15}));
}

}  // namespace

}  // namespace color_pane_test
