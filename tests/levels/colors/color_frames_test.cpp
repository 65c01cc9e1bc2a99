// The colour frames document: two white frames to start with, the count's
// growth and shrinking from the end, the even spread as one undo step, the
// packed colour, moves, and the frames as plain values and back.
#include "levels/colors/color_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/records/undo_strm.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_frames_test {

namespace {

std::vector<uint8_t> Values(const CColorFrames& frames) {
  std::vector<uint8_t> values;
  for (const SColorFrame& frame : frames.Frames()) values.push_back(frame.value);
  return values;
}

class ColorFrames : public ::testing::Test {
 protected:
  ColorFrames() { ColorFrameSchema(); }
  rec_test::UndoHost host;
  CColorFrames frames;
};

TEST_F(ColorFrames, StartWithTwoWhiteFramesAndCountGrowsOrDropsFromTheEnd) {
  ASSERT_EQ(frames.Count(), 2u);
  EXPECT_EQ(frames.GetColor(0), 0xFFFFFFu);
  EXPECT_FALSE(frames.Modified());
  frames.SetCount(&host, 5);
  frames.SetName(&host, 1, "Red");
  frames.SetColor(&host, 1, 0x12, 0x34, 0x56);
  EXPECT_EQ(frames.GetColor(1), 0x563412u);  // red | green << 8 | blue << 16
  frames.SetName(&host, 9, "beyond");        // nothing
  frames.SetCount(&host, 2);
  ASSERT_EQ(frames.Count(), 2u);
  EXPECT_EQ(frames.Frames()[1].name, "Red");
  EXPECT_TRUE(frames.Modified());
}

TEST_F(ColorFrames, SpreadOfFiveIsOneUndoStep) {
  frames.SetCount(&host, 5);
  frames.SetValue(&host, 2, 77);
  const size_t steps = host.buffer.UndoCount();
  frames.Spread(&host);
  EXPECT_EQ(Values(frames), (std::vector<uint8_t>{0, 64, 128, 191, 255}));
  EXPECT_EQ(host.buffer.UndoCount(), steps + 1);
  ASSERT_TRUE(host.buffer.Replay(false));
  EXPECT_EQ(Values(frames), (std::vector<uint8_t>{0, 0, 77, 0, 0}));
}

TEST_F(ColorFrames, MovesAndPlainValuesRoundTrip) {
  const std::vector<SColorFrame> wheel = {
      {"Open", 0, {255, 255, 255}}, {"Red", 60, {255, 0, 0}}, {"Blue", 200, {0, 0, 255}}};
  frames.SetFrames(&host, wheel);
  EXPECT_EQ(frames.Frames(), wheel);
  frames.MoveFrame(&host, 0, 3);  // the first goes last
  EXPECT_EQ(frames.Frames()[2].name, "Open");
  EXPECT_EQ(frames.Frames()[0].name, "Red");
  // The written text reads back into the same frames, in value order.
  std::vector<SColorFrame> read = frames.Frames();
  ASSERT_TRUE(ReadColorChangerText(WriteColorChangerText(frames.Frames()), read));
  EXPECT_EQ(read, wheel);
}

}  // namespace

}  // namespace color_frames_test
