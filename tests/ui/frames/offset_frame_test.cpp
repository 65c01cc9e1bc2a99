// Offset frames: the first child shifted up by the offset at the frame's
// size, and the preferred width taken from it.
#include "ui/frames/offset_frame.h"

#include <gtest/gtest.h>

#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace offset_frame_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

class Wide final : public LPane {
 public:
  using LPane::LPane;
  int32_t PrefWidth(int32_t hint) override { return 70 + hint; }
};

TEST(OffsetFrame, ShiftsItsFirstChildUpAtTheFramesSize) {
  RecordingOwner owner;
  TestFrame parent(&owner, {0, 0, 300, 200});
  COffsetFrame frame(&parent);
  EXPECT_EQ(frame.PrefWidth(0), LPane(&owner, nullptr).PrefWidth(0)) << "no child: the frame's own";
  Wide first(&frame, &frame);
  Wide second(&frame, &frame);
  second.SetFrame({1, 2, 3, 4});
  frame.SetFrame({5, 5, 105, 85});
  frame.SetOffset(15);
  EXPECT_EQ(first.Frame(), (CLRect{0, -15, 100, 65}));
  frame.SetFrame({5, 5, 125, 95});
  EXPECT_EQ(first.Frame(), (CLRect{0, -15, 120, 75}));
  frame.SetOffset(0);
  EXPECT_EQ(first.Frame(), (CLRect{0, 0, 120, 90}));
  EXPECT_EQ(second.Frame(), (CLRect{1, 2, 3, 4})) << "only the first child moves";
  EXPECT_EQ(frame.PrefWidth(5), 75);
}

}  // namespace

}  // namespace offset_frame_test
