// Separator panes: their size answers, click-through and the theme line.
#include "ui/panes/separator_pane.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace separator_pane_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

// The one frame given to the constructor has to serve both as the separator's owner and as its
// parent pane, which the two parent checks confirm.
TEST(SeparatorPane, AnswersItsThicknessForEveryHintAndLetsClicksThrough) {
  RecordingOwner owner;
  TestFrame frame(&owner, {0, 0, 200, 100});
  LPane beneath(&frame, &frame);
  beneath.SetFrame({0, 0, 100, 20});
  CSeparatorPane separator(&frame);
  separator.SetFrame({0, 9, 100, 11});
  EXPECT_EQ(separator.Parent(), &frame);
  EXPECT_EQ(separator.ParentPane(), &frame);
  // Zero, two negative codes and a plain pixel size all get 2, the same as the height of the frame
  // set above (9 to 11).
  for (const int32_t hint : {0, -2, -13, 50}) {
    EXPECT_EQ(separator.PrefWidth(hint), 2) << hint;
    EXPECT_EQ(separator.PrefHeight(hint), 2) << hint;
  }
  EXPECT_TRUE(separator.HasFlags(LPane::kClickThrough | LPane::kOpaque));
  // (50, 10) lies inside both frames, so the null answer comes from click-through and not from a
  // miss; the pane beneath still takes the same point.
  EXPECT_EQ(separator.HitTest({50, 10}), nullptr);
  EXPECT_EQ(beneath.HitTest({50, 10}), &beneath);
}

TEST(SeparatorPane, DrawsTheThemeSeparatorOverItsFrame) {
  RecordingOwner owner;
  TestFrame frame(&owner, {0, 0, 200, 100});
  CSeparatorPane separator(&frame);
  separator.SetFrame({0, 9, 100, 11});
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
  separator.Draw(context);
  // Exactly one call is expected, so any extra line or fill drawn by the pane would fail here.
  ASSERT_EQ(surface.Calls().size(), 1u);
  EXPECT_EQ(surface.Calls()[0].kind, platform::headless::DrawCall::Kind::kSeparator);
  EXPECT_EQ(surface.Calls()[0].rect, (platform::Rect{0, 9, 100, 11}));
}

}  // namespace

}  // namespace separator_pane_test
