/*
 * Checks how a control description parsed from text yields a channel, channel count and lsb, and
 * how those settings scale values. Each test parses text into a tree and builds the descriptor
 * from it. The channel decides whether the other two settings count and whether values are scaled
 * or passed through.
 */
#include "ui/numeric/ctl_chan_desc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/num_field_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ctl_chan_desc_test {

namespace {

using num_field_support::ParseDescription;

TEST(CtlChanDesc, ChannelsAndStrideAreReadOnlyForAControlWithAChannel) {
  struct Case {
    const char* text;
    uint16_t channel;
    uint16_t count;
    uint16_t lsb;
  };
  // Digits count up to the first other character, so 12abc gives 12; 70000 is held at 65535, the
  // uint16_t maximum.
  const Case kCases[] = {
      {"channel: 3; channels: 2; lsb: 4;", 3, 2, 4},
      {"channel: 3; channels: 0; lsb: x;", 3, 1, 1},  // below 2, or no digits: 1
      {"channel: 0; channels: 4; lsb: 2;", 0, 1, 1},  // no channel: neither is read
      {"channel: 12abc; channels: 70000;", 12, 65535, 1},
      {"channel: \"-5\";", 0, 1, 1},
  };
  for (const Case& c : kCases) {
    // A new tree for each row keeps one row's properties out of the next.
    LNodeTree description;
    ParseDescription(c.text, description);
    const CCtlChanDesc desc(description);
    EXPECT_EQ(desc.Channel(), c.channel) << c.text;
    EXPECT_EQ(desc.ChannelCount(), c.count) << c.text;
    EXPECT_EQ(desc.Lsb(), c.lsb) << c.text;
  }
}

TEST(CtlChanDesc, ValuesScaleBetweenThePaneRangeAndTheDmxRange) {
  LNodeTree one_text;
  ParseDescription("channel: 1;", one_text);
  const CCtlChanDesc one(one_text);
  EXPECT_EQ(one.PaneToDmx(100, 100), 255);
  EXPECT_EQ(one.PaneToDmx(150, 100), 255);  // above S gives S
  EXPECT_EQ(one.PaneToDmx(-3, 100), 0);
  EXPECT_EQ(one.PaneToDmx(0.1, 100), 0);    // 0.255 rounds to 0
  EXPECT_EQ(one.PaneToDmx(50, 0), 0);       // no range
  // NaN fails every ordered comparison, so range clamping alone may not catch it, and converting
  // it to an integer is undefined.
  EXPECT_EQ(one.PaneToDmx(NAN, 100), 0);
  EXPECT_DOUBLE_EQ(one.DmxToPane(255, 100), 100);

  LNodeTree wide_text;
  ParseDescription("channel: 1; channels: 2;", wide_text);
  const CCtlChanDesc wide(wide_text);
  // Two channels of 8 bits give 256 * 256 - 1.
  EXPECT_EQ(wide.DmxFullScale(), 65535u);
  EXPECT_EQ(wide.PaneToDmx(50, 100), 32768);  // 32767.5 rounds to even
  EXPECT_DOUBLE_EQ(wide.DmxToPane(65535, 256), 256);

  LNodeTree none_text;
  ParseDescription("name: Speed;", none_text);
  const CCtlChanDesc none(none_text);
  // Without a channel there is no clamping either: -7.9 stays negative, whereas -3 above became 0.
  EXPECT_EQ(none.PaneToDmx(-7.9, 100), -7);  // passed through, truncated
  EXPECT_DOUBLE_EQ(none.DmxToPane(42, 100), 42);
}

}  // namespace

}  // namespace ctl_chan_desc_test
