// Script frames: their own stored lines set up, measure and place their
// children whenever the frame moves or lays out again.
#include "ui/frames/script_frame.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace script_frame_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

constexpr std::string_view kLines[] = {
    "unused = 99;",
    "gap = 5;",
    "pp(0, 0, 0, 100 + gap, 40);",
    "pp(1, gap, gap, w(0) / 2 - gap, h(0) - gap); pp(2, w(0) / 2, gap, w(0) - gap, h(0) - gap);",
};

TEST(ScriptFrame, PlacesItsChildrenWhenItMovesOrLaysOutAgainAndMeasuresByItsLines) {
  RecordingOwner owner;
  TestFrame parent(&owner, {0, 0, 400, 300});
  LScriptFrame frame(&owner, &parent, kLines);
  LPane left(&frame, &frame);
  LPane right(&frame, &frame);
  LPane stranger(&owner, nullptr);

  frame.SetFrame({10, 10, 210, 70});
  EXPECT_EQ(left.Frame(), (CLRect{5, 5, 95, 55}));
  EXPECT_EQ(right.Frame(), (CLRect{100, 5, 195, 55}));

  frame.SetFrame({20, 20, 220, 80});  // moved, same size
  left.SetFrame({0, 0, 1, 1});
  frame.ChangeState(LPaneState::kRelayout);
  EXPECT_EQ(left.Frame(), (CLRect{5, 5, 95, 55}));

  EXPECT_EQ(frame.PrefWidth(0), 105);
  EXPECT_EQ(frame.PrefHeight(0), 40);

  EXPECT_EQ(ChildIndex(frame, &left), 0);
  EXPECT_EQ(ChildIndex(frame, &right), 1);
  EXPECT_EQ(ChildIndex(frame, &stranger), -1);
  EXPECT_EQ(ChildIndex(frame, nullptr), -1);
}

TEST(ScriptFrame, WithoutItsThreeLinesItIsAPlainFrame) {
  RecordingOwner owner;
  TestFrame parent(&owner, {0, 0, 400, 300});
  LScriptFrame frame(&owner, &parent, std::span(kLines).first(3));
  LPane child(&frame, &frame);
  child.SetFrame({1, 2, 3, 4});
  frame.SetFrame({10, 10, 210, 70});
  frame.ChangeState(LPaneState::kRelayout);
  EXPECT_EQ(child.Frame(), (CLRect{1, 2, 3, 4}));
  EXPECT_EQ(frame.PrefWidth(0), LFrame(&owner, nullptr).PrefWidth(0));
}

}  // namespace

}  // namespace script_frame_test
