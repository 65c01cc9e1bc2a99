#include "console/commands/cmd_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cmd_line_test {

namespace {

// A channel list of 24 channels that keeps a selection of channels and the
// level of each in group 0, and records what the line asked of it.
class FakeList final : public CCslCmdTarget {
 public:
  uint32_t ChannelCount() const override { return 24; }
  CLRegion SaveSelectionByChannel() const override {
    CLRegion region;
    for (const uint32_t c : selected) region.Union(CLRect{static_cast<int32_t>(c) - 1, 0, static_cast<int32_t>(c), 1});
    return region;
  }
  void RestoreSelectionByChannel(const CLRegion& region) override {
    selected.clear();
    for (int32_t column = -10; column < 600; ++column) {
      if (region.Contains({column, 0})) selected.insert(static_cast<uint32_t>(column + 1));
    }
  }
  void ModifySelected(uint32_t group, uint8_t level, uint32_t mode, bool percent) override {
    ++modifications;
    last_group = group;
    last_percent = percent;
    for (const uint32_t c : selected) {
      int value = levels[c - 1];
      if (mode == CCslCmdLine::kSet) value = level;
      if (mode == CCslCmdLine::kAdd) value += level;
      if (mode == CCslCmdLine::kSubtract) value -= level;
      levels[c - 1] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
  }

  std::set<uint32_t> selected;
  std::array<uint8_t, 24> levels{};
  int modifications = 0;
  uint32_t last_group = 99;
  bool last_percent = false;
};

struct LineCase {
  const char* line;
  bool percent;
  std::set<uint32_t> selected_before;
  std::set<uint32_t> selected_after;
  int level_after;  // of every selected channel; -1: no level was applied
};

TEST(CslCmdLine, SelectsChannelsAndSetsTheirLevel) {
  const LineCase cases[] = {
      {"3-1/100", true, {}, {1, 2, 3}, 255},             // range in either order, 100 % is full
      {"1-10/50", false, {20}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 50},
      {"5 7 9/ff", false, {}, {5, 7, 9}, 255},
      {"1-4 9/FF", false, {}, {1, 2, 3, 4, 9}, 255},
      {"2/*", false, {}, {2}, 255},
      {"2/f", false, {}, {2}, 255},
      {"2/300", false, {}, {2}, 255},                    // capped
      {"2/50", true, {}, {2}, 128},                      // (50 x 167117 + 32768) >> 16
      {"7", false, {1, 2}, {7}, -1},                     // only selects
      {"/50", false, {4, 6}, {4, 6}, 50},                // keeps the selection
      {"3 ; 5-\t6 / 9\r/20", false, {}, {3, 5, 6}, 9},  // unknown characters skipped; the line ends at CR
      {"4-/7", false, {}, {4}, 7},                       // a range without its end is one channel
      {"20-30/1", false, {}, {20, 21, 22, 23, 24}, 1},   // clipped to the channel count
      {"0/1", false, {3}, {}, 1},                        // no channel 0: an empty selection
      {"99999999999999/5", false, {3}, {}, 5},
      {"1/fff", false, {}, {1}, -1},                     // not a level word: no level
      {"*", false, {8}, {8}, -1},                        // no number first: nothing
      {"", false, {8}, {8}, -1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    FakeList list;
    list.selected = c.selected_before;
    CCslCmdLine(list, c.percent, false).Execute(c.line);
    EXPECT_EQ(list.selected, c.selected_after);
    if (c.level_after < 0) {
      EXPECT_EQ(list.modifications, 0);
      continue;
    }
    ASSERT_EQ(list.modifications, 1);
    EXPECT_EQ(list.last_group, 0u);
    EXPECT_EQ(list.last_percent, c.percent);
    for (uint32_t ch = 1; ch <= 24; ++ch) {
      EXPECT_EQ(list.levels[ch - 1], c.selected_after.count(ch) ? c.level_after : 0) << "channel " << ch;
    }
  }
}

TEST(CslCmdLine, RaisesAndLowersByACappedAmount) {
  FakeList list;
  list.levels[0] = 10;
  list.levels[1] = 200;
  CCslCmdLine(list, false, false).Execute("1-2/+300");  // adds 255 at most
  EXPECT_EQ(list.levels[0], 255);
  EXPECT_EQ(list.levels[1], 255);
  CCslCmdLine(list, false, false).Execute("2/-55");
  EXPECT_EQ(list.levels[0], 255);
  EXPECT_EQ(list.levels[1], 200);
  CCslCmdLine(list, true, false).Execute("1/-100");
  EXPECT_EQ(list.levels[0], 0);
  EXPECT_TRUE(list.last_percent);
}

TEST(CslCmdLine, SelectOnlyIgnoresTheLevel) {
  FakeList list;
  CCslCmdLine line(list, false, true);
  line.Execute("1-4/50");
  EXPECT_EQ(list.selected, (std::set<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(list.modifications, 0);
  // The same parser runs the next line from a fresh start.
  line.Execute("9");
  EXPECT_EQ(list.selected, (std::set<uint32_t>{9}));
}

}  // namespace

}  // namespace cmd_line_test
