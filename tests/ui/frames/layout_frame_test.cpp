// Layout frames: the content size "cw"/"ch" their layout places in, when
// they measure it (forced size, measure flag, re-run mark), their preferred
// size, and hit tests that never stop at the frame itself.
#include "ui/frames/layout_frame.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace layout_frame_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

// Line 1 measures 50 x 30; line 2 gives pane 1 the content size.
constexpr std::string_view kLines[] = {"", "pp(0, 0, 0, 50, 30)", "pp(1, 0, 0, cw, ch)"};

class Sized final : public LPane {
 public:
  using LPane::LPane;
};

TEST(LayoutFrame, MeasuresOnlyWhenTheReRunMarkIsSetAndThenUsesItsOwnSizeAgain) {
  RecordingOwner owner;
  TestFrame parent(&owner, {0, 0, 300, 200});
  CLayoutFrame frame(&parent, kLines, false);
  frame.SetFrame({0, 0, 100, 80});
  EXPECT_FALSE(frame.NeedsMeasure());
  EXPECT_EQ(frame.PrefWidth(0), 100) << "nothing to measure: its own size";

  Sized child(&frame, &frame);
  EXPECT_TRUE(frame.NeedsMeasure()) << "a child came";
  EXPECT_EQ(frame.PrefWidth(0), 50);
  EXPECT_EQ(frame.PrefHeight(0), 30);
  frame.Relayout();
  EXPECT_EQ(child.Frame(), (CLRect{0, 0, 50, 30}));
  EXPECT_FALSE(frame.NeedsMeasure());
  frame.Relayout();
  EXPECT_EQ(child.Frame(), (CLRect{0, 0, 100, 80})) << "later runs use the frame's size";

  frame.ChangeState(LPaneState::kRelayout);  // lays out at once
  EXPECT_EQ(child.Frame(), (CLRect{0, 0, 50, 30}));
  frame.SetFrame({0, 0, 120, 90});
  EXPECT_EQ(child.Frame(), (CLRect{0, 0, 120, 90})) << "a size change runs the layout";

  {
    Sized other(&frame, &frame);
    frame.Relayout();
  }
  EXPECT_TRUE(frame.NeedsMeasure()) << "a child went";
}

TEST(LayoutFrame, ForcedSizeAndTheMeasureFlagDecideTheContentSize) {
  RecordingOwner owner;
  TestFrame parent(&owner, {0, 0, 300, 200});
  CLayoutFrame measuring(&parent, kLines, true);
  Sized child(&measuring, &measuring);
  measuring.SetFrame({0, 0, 100, 80});
  measuring.Relayout();
  measuring.Relayout();
  EXPECT_EQ(child.Frame(), (CLRect{0, 0, 50, 30})) << "the measure flag measures every run";
  EXPECT_EQ(measuring.PrefWidth(0), 50);

  measuring.SetForcedSize(70, 20);
  measuring.Relayout();
  EXPECT_EQ(child.Frame(), (CLRect{0, 0, 70, 20}));
  EXPECT_EQ(measuring.PrefWidth(0), 70);
  EXPECT_EQ(measuring.PrefHeight(0), 20);

  CLayoutFrame plain(&parent, kLines, false);
  Sized second(&plain, &plain);
  plain.MeasurePreferred();
  EXPECT_EQ(plain.ForcedWidth(), 50);
  EXPECT_EQ(plain.ForcedHeight(), 30);
  plain.SetFrame({0, 0, 100, 80});
  EXPECT_EQ(second.Frame(), (CLRect{0, 0, 50, 30}));
}

TEST(LayoutFrame, HitTestsReachOnlyItsChildren) {
  RecordingOwner owner;
  TestFrame parent(&owner, {0, 0, 300, 200});
  CLayoutFrame frame(&parent, kLines, true);
  Sized child(&frame, &frame);
  frame.SetFrame({10, 10, 110, 90});
  ASSERT_EQ(child.Frame(), (CLRect{0, 0, 50, 30}));
  EXPECT_EQ(frame.HitTest({15, 15}), &child);
  EXPECT_EQ(frame.HitTest({100, 80}), nullptr) << "inside the frame, beside the child";
}

}  // namespace

}  // namespace layout_frame_test
