/*
 * Checks how CEqCtlChannelMap turns the controls of a parsed description into entries of channel,
 * channel count and stride, tracks the highest channel used, and finds an entry by its channel.
 */
#include "equipment/definitions/eq_ctl_channel_map.h"

#include <gtest/gtest.h>

#include "foundation/text/brace_text.h"
#include "tests/support/num_field_support.h"

namespace eq_ctl_channel_map_test {
namespace {

// A control reaches up to channel + (channels - 1) * lsb, so 5 + 1 * 4 gives 9. The full values
// count here: 258 channels at stride 257 reach 66050, although the entry keeps only the low bytes,
// 2 and 1. Without controls the highest channel is 1.
TEST(EqCtlChannelMap, TakesChannelledControlsInOrderAndTheHighestChannelOfAll) {
  const struct {
    const char* name;
    const char* text;
    uint32_t highest;
    std::vector<CEqChannelEntry> entries;
  } kCases[] = {
      {"no controls", "name: x;", 1, {}},
      {"stride 4 of two channels", "controls: { channel: 5; channels: 2; lsb: 4 };", 9, {{5, 2, 4}}},
      {"counts and strides below 2 give 1", "controls: { channel: 3; channels: 0; lsb: 0 }, { channel: 4; channels: 1 };",
       4, {{3, 1, 1}, {4, 1, 1}}},
      {"a control without a channel is not mapped", "controls: { name: Speed }, { name: Dim; channel: 2 };", 2,
       {{2, 1, 1}}},
      {"a separator raises the highest channel only",
       "controls: { channel: 1 }, { type: separator; channel: 12 }, { type: other; channel: 20 };", 20, {{1, 1, 1}}},
      {"selectors and numerics count", "controls: { type: selector; channel: 2 }, { type: numeric; channel: 1 };", 2,
       {{2, 1, 1}, {1, 1, 1}}},
      {"counts above 255 keep their low byte", "controls: { channel: 1; channels: 258; lsb: 257 };",
       257 * 257 + 1, {{1, 2, 1}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LNodeTree tree;
    num_field_support::ParseDescription(c.text, tree);
    const CEqCtlChannelMap map(tree);
    EXPECT_EQ(map.HighestChannel(), c.highest);
    EXPECT_EQ(map.Entries(), c.entries);
  }
}

TEST(EqCtlChannelMap, FindsAChannelFromTheLastEntry) {
  const CEqCtlChannelMap map{{1, 2, 1}, {3, 1, 1}, {3, 1, 1}};
  EXPECT_EQ(map.HighestChannel(), 3u);
  // Entries 1 and 2 both start at channel 3, and the later index wins.
  EXPECT_EQ(map.FindChannel(3), 2);
  EXPECT_EQ(map.FindChannel(1), 0);
  // Only an entry's first channel matches: entry 0 also covers channel 2, yet the search gives -1.
  EXPECT_EQ(map.FindChannel(2), -1);
}

}  // namespace
}  // namespace eq_ctl_channel_map_test
