/*
 * Checks the plain calculations behind the Lookout display: the text of a value, the grid of the
 * channel list, the size bands and the channel patch. Fixed inputs go in and results are compared,
 * so no window or driver is needed. Only the patch keeps state, a table and a switch set before a
 * frame is applied.
 */
#include "levels/lookout/lookout_view.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(LookoutView, ValueTextFollowsTheRadix) {
  struct Case {
    uint8_t value;
    LookoutRadix radix;
    const char* text;
  };
  // Percent is rounded to the nearest whole: 2 of 255 is 0.78 and reads 1, while 1 of 255 is 0.39
  // and reads 0.
  const Case cases[] = {
      {0, LookoutRadix::kDecimal, "0"},     {255, LookoutRadix::kDecimal, "255"},
      {0, LookoutRadix::kHex, "0"},         {5, LookoutRadix::kHex, "05"},
      {10, LookoutRadix::kHex, "0a"},       {255, LookoutRadix::kHex, "ff"},
      {128, LookoutRadix::kPercent, "50"},  {255, LookoutRadix::kPercent, "100"},
      {1, LookoutRadix::kPercent, "0"},     {2, LookoutRadix::kPercent, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookoutValueText(c.value, c.radix), c.text) << int(c.value) << " radix " << int(c.radix);
  }
}

TEST(LookoutView, ListGridGivesEveryChannelACell) {
  // Columns round down and rows round up: 3 columns need 171 rows, since 170 would hold only 510
  // of the 512 channels.
  EXPECT_EQ(LookoutListGrid(350, 100), (SLookoutGrid{3, 171}));  // 3.5 cells wide
  EXPECT_EQ(LookoutListGrid(50, 100), (SLookoutGrid{1, 512}));
  EXPECT_EQ(LookoutListGrid(51200, 100), (SLookoutGrid{512, 1}));
  EXPECT_EQ(LookoutListGrid(400, 0), (SLookoutGrid{1, 512}));
}

TEST(LookoutView, SizeCommandsCheckTheirBands) {
  const std::array<std::pair<uint32_t, int32_t>, 8> cases{
      {{100, 0}, {109, 0}, {110, 1}, {139, 1}, {140, 2}, {169, 2}, {170, 3}, {200, 3}}};
  for (const auto& [size, index] : cases) EXPECT_EQ(LookoutSizeIndex(size), index) << size;
}

TEST(LookoutView, PatchTakesEachChannelFromItsInputSlot) {
  CDmxFrame in;
  in.SetLength(11);  // start code and 10 slots
  in[0] = 0;
  for (uint32_t slot = 1; slot <= 10; ++slot) in[slot] = static_cast<uint8_t>(slot * 10);
  std::array<int32_t, CLookoutPatch::kChannels> table{};
  // Table entries count slots from 0 and the frame counts them from 1, so entry 4 reads slot 5.
  for (int32_t i = 0; i < CLookoutPatch::kChannels; ++i) table[static_cast<size_t>(i)] = i;
  table[0] = 4;    // channel 1 shows slot 5
  table[1] = 600;  // past every frame
  table[2] = -1;
  table[3] = 9;    // the last slot that came
  CLookoutPatch patch;
  CDmxFrame shown;
  patch.Set(table, false);
  EXPECT_FALSE(patch.Apply(in, shown));
  patch.Set(table, true);
  ASSERT_TRUE(patch.Apply(in, shown));
  EXPECT_EQ(shown.Length(), CDmxFrame::kMaxLength);
  EXPECT_EQ(shown[1], 50);
  EXPECT_EQ(shown[2], 0);
  EXPECT_EQ(shown[3], 0);
  EXPECT_EQ(shown[4], 100);
  EXPECT_EQ(shown[5], 50);  // channel 5 is itself
  EXPECT_EQ(shown[10], 100);
  EXPECT_EQ(shown[11], 0);  // beyond the arriving frame
}

}  // namespace
