// Two-pane frames: the gap "vspc" scaled by the percentage, in placement and
// in the preferred size.
#include "ui/frames/two_pane_frame.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace two_pane_frame_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

constexpr std::string_view kLines[] = {
    "vspc = 1000",  // never run
    "vspc = 21",
    "pp(0, 0, 0, 100, 40 + vspc)",
    "pp(1, 0, 0, w(0), 20); pp(2, 0, 20 + vspc, w(0), h(0))",
};

TEST(TwoPaneFrame, PercentageScalesTheGapItsLayoutComputes) {
  struct Case {
    uint32_t percent;
    int32_t gap;
  };
  const Case cases[] = {{100, 21}, {50, 10}, {0, 0}, {200, 42}};
  for (const Case& c : cases) {
    RecordingOwner owner;
    TestFrame parent(&owner, {0, 0, 300, 200});
    CTwoPaneFrame frame(&parent, kLines);
    LPane top(&frame, &frame);
    LPane bottom(&frame, &frame);
    frame.SetPercentage(c.percent);
    EXPECT_EQ(frame.PrefHeight(0), 40 + c.gap) << c.percent;
    EXPECT_EQ(frame.PrefWidth(0), 100) << c.percent;
    frame.SetFrame({0, 0, 100, 100});
    EXPECT_EQ(top.Frame(), (CLRect{0, 0, 100, 20})) << c.percent;
    EXPECT_EQ(bottom.Frame(), (CLRect{0, 20 + c.gap, 100, 100})) << c.percent;
  }
}

TEST(TwoPaneFrame, PlacesItsChildrenOnlyWhenItsSizeChanges) {
  RecordingOwner owner;
  TestFrame parent(&owner, {0, 0, 300, 200});
  CTwoPaneFrame frame(&parent, kLines);
  LPane top(&frame, &frame);
  LPane bottom(&frame, &frame);
  frame.SetFrame({0, 0, 100, 100});
  frame.SetPercentage(50);
  frame.SetFrame({10, 10, 110, 110});  // moved, same size
  EXPECT_EQ(bottom.Frame(), (CLRect{0, 41, 100, 100}));
  frame.SetFrame({10, 10, 110, 120});
  EXPECT_EQ(bottom.Frame(), (CLRect{0, 30, 100, 110}));
}

}  // namespace

}  // namespace two_pane_frame_test
