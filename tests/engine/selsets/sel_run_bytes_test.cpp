#include "engine/selsets/sel_run_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sel_run_bytes_test {

namespace {

CLRegion Channels(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  CLRegion region;
  for (const auto& [first, end] : ranges) region.Union(SelChannelRange(first, end));
  return region;
}

struct RunCase {
  const char* what;
  CLRegion channels;
  std::vector<uint8_t> bytes;
};

TEST(SelRunBytes, EncodeAndDecodeAgreeWithTheTable) {
  const RunCase cases[] = {
      {"channels 1-3 and 10", Channels({{0, 3}, {9, 10}}), {0x82, 0x05, 0x80}},
      {"channel 512 alone", Channels({{511, 512}}), {0x7F, 0x7F, 0x7F, 0x7E, 0x80}},
      {"all 512 channels", Channels({{0, 512}}), {0xFF, 0xFF, 0xFF, 0xFF}},
      {"a run reaching channel 512", Channels({{500, 512}}), {0x7F, 0x7F, 0x7F, 0x73, 0x8B}},
      {"a run of exactly 128 then one more", Channels({{2, 131}}), {0x01, 0xFF, 0x80}},
      {"channels 7 and 8", Channels({{6, 8}}), {0x05, 0x81}},
      {"the empty set", CLRegion(), {}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncodeSelRunBytes(c.channels), c.bytes);
    EXPECT_TRUE(DecodeSelRunBytes(c.bytes) == c.channels);
  }
}

TEST(SelRunBytes, DecodingKeepsToTheFrame) {
  // 384 + 126 skipped, then 4 added: only 510 and 511 are channels; the
  // 6 after them start past the frame.
  const std::vector<uint8_t> past = {0x7F, 0x7F, 0x7F, 0x7D, 0x83, 0x85};
  EXPECT_EQ(SelChannelList(DecodeSelRunBytes(past)), (std::vector<int32_t>{510, 511}));
  // A run that starts past the frame adds nothing, after a gap or not.
  const std::vector<uint8_t> beyond = {0x7F, 0x7F, 0x7F, 0x7F, 0x80, 0x00, 0x80};
  EXPECT_TRUE(DecodeSelRunBytes(beyond).IsNull());
  const std::vector<uint8_t> all_then_more = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80};
  EXPECT_TRUE(DecodeSelRunBytes(all_then_more) == SelChannelRange(0, 512));
  // Thousands of bytes after the frame ends are not even looked at.
  std::vector<uint8_t> flood(100000, 0xFF);
  EXPECT_TRUE(DecodeSelRunBytes(flood) == SelChannelRange(0, 512));
  EXPECT_EQ(EncodeSelRunBytes(DecodeSelRunBytes(flood)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SelRunBytes, ChannelsLeftOfZeroAreNotWritten) {
  EXPECT_EQ(EncodeSelRunBytes(Channels({{-5, 2}})), (std::vector<uint8_t>{0x81}));
}

}  // namespace

}  // namespace sel_run_bytes_test
