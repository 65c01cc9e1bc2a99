// A minute of 48 kHz LTC decoded block by block, as the audio input's worker
// feeds it, without a single heap allocation: this program replaces the
// global operator new to count them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/timecode/ltc_decoder.h"
#include "engine/timecode/sample_conv.h"
#include "tests/support/alloc_counting.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ltc_decoder_alloc_test {

namespace {

// 25 fps biphase-mark frames from 00:00:00:00, 16-bit little-endian samples.
std::vector<uint8_t> MinuteOfLtc() {
  constexpr uint32_t kCellSamples = 48000 / 25 / 80;
  std::vector<uint8_t> out;
  int32_t level = 12000;
  for (uint32_t frame = 0; frame < 60 * 25; ++frame) {
    const uint32_t f = frame % 25, s = frame / 25 % 60;
    uint8_t data[10] = {static_cast<uint8_t>(f % 10), static_cast<uint8_t>(f / 10),
                        static_cast<uint8_t>(s % 10), static_cast<uint8_t>(s / 10), 0, 0, 0, 0, 0xFC, 0xBF};
    int ones = 0;
    for (int i = 0; i < 8; ++i) ones += std::popcount(data[i]);
    if (ones % 2 == 0) data[7] ^= 0x08;  // phase correction bit 59: an odd count of ones
    for (uint8_t byte : data)
      for (int bit = 0; bit < 8; ++bit) {
        level = -level;
        for (uint32_t i = 0; i < kCellSamples; ++i) {
          if (((byte >> bit) & 1) && i == kCellSamples / 2) level = -level;
          out.push_back(static_cast<uint8_t>(level & 0xFF));
          out.push_back(static_cast<uint8_t>((level >> 8) & 0xFF));
        }
      }
  }
  return out;
}

TEST(LtcDecoderAllocations, NonePerBlock) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  const std::vector<uint8_t> bytes = MinuteOfLtc();
  CSampleConv conv;
  CLtcDecoder decoder;
  decoder.SetSampleRate(48000);
  uint32_t frames = 0;
  CTimeValue last;
  g_counting = true;
  for (size_t pos = 0; pos < bytes.size(); pos += 2048) {
    const size_t count = bytes.size() - pos < 2048 ? bytes.size() - pos : 2048;
    frames += decoder.PutBlock(std::span<const uint8_t>(bytes.data() + pos, count), conv,
                               [&](const CTimeValue& time) { last = time; });
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_EQ(frames, 60u * 25 - 1);  // all but the one before the first sync word
  EXPECT_EQ(last.Seconds(), 59u);
  EXPECT_EQ(last.Frames(), 24u);
  EXPECT_EQ(last.Rate(), 25u);
}

}  // namespace

}  // namespace ltc_decoder_alloc_test
