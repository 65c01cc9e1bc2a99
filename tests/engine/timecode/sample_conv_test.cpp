/*
 * Checks sample conversion by comparing decoded frames with hand-worked values on a signed 16-bit
 * scale. One table fixes what Read returns for each layout, and the round-trip test then relies on
 * Read to judge Write. Select has to succeed before Stride, Read or Write mean anything for a
 * format; the last test covers a refused Select and the defaults set by Init.
 */
#include "engine/timecode/sample_conv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint8_t kBig = CSampleConv::kBigEndian;
constexpr uint8_t kLittle = CSampleConv::kLittleEndian;
constexpr uint32_t kAll = CSampleConv::kAllChannels;

TEST(SampleConv, EveryCellReadsTheMostSignificantBytes) {
  struct Case {
    uint8_t order;
    bool is_signed;
    uint32_t bits;
    uint32_t channels;
    uint32_t channel;
    std::vector<uint8_t> frame;
    // Wider than 16 bits because unsigned 8-bit silence-to-peak scaling reaches -32896: byte 0
    // gives 0 * 257 - 32896, which int16_t cannot hold.
    int32_t expected;
  };
  // Low-order bytes are filled with 0xFF in many rows to show that they are dropped, not rounded
  // in. Averaging adds before halving: 8-bit 0x10 and 0x30 give 0x40 * 128 = 0x2000. In the
  // three-channel row the third sample, 0x7F00, must leave the mean of 0x1000 and 0x3000
  // untouched.
  const Case kCases[] = {
      // one channel
      {kLittle, true, 8, 1, 0, {0x12}, 0x12 * 257},
      {kLittle, true, 8, 1, 0, {0x80}, -128 * 257},
      {kLittle, false, 8, 1, 0, {0x92}, 0x92 * 257 - 32896},
      {kBig, false, 8, 1, 0, {0x00}, -32896},
      {kLittle, true, 16, 1, 0, {0x34, 0x92}, static_cast<int16_t>(0x9234)},
      {kBig, true, 16, 1, 0, {0x92, 0x34}, static_cast<int16_t>(0x9234)},
      {kLittle, false, 16, 1, 0, {0x34, 0x92}, 0x9234 - 32768},
      {kBig, false, 16, 1, 0, {0x92, 0x34}, 0x9234 - 32768},
      {kLittle, true, 24, 1, 0, {0xFF, 0x34, 0x92}, static_cast<int16_t>(0x9234)},
      {kBig, true, 24, 1, 0, {0x92, 0x34, 0xFF}, static_cast<int16_t>(0x9234)},
      {kLittle, false, 24, 1, 0, {0xFF, 0x34, 0x92}, 0x9234 - 32768},
      {kBig, false, 24, 1, 0, {0x92, 0x34, 0xFF}, 0x9234 - 32768},
      {kLittle, true, 32, 1, 0, {0xFF, 0xFF, 0x34, 0x12}, 0x1234},
      {kBig, true, 32, 1, 0, {0x12, 0x34, 0xFF, 0xFF}, 0x1234},
      {kLittle, false, 32, 1, 0, {0xFF, 0xFF, 0x34, 0x12}, 0x1234 - 32768},
      {kBig, false, 32, 1, 0, {0x12, 0x34, 0xFF, 0xFF}, 0x1234 - 32768},
      {kLittle, true, 20, 1, 0, {0x00, 0x34, 0x12}, 0x1234},  // 20 bits in 3 bytes
      // a chosen channel
      {kLittle, true, 16, 3, 2, {1, 0, 2, 0, 0x34, 0x12}, 0x1234},
      {kBig, true, 24, 2, 1, {0, 0, 0, 0x12, 0x34, 0}, 0x1234},
      // all channels: one read alone, two or more averaged (the first two)
      {kLittle, true, 16, 1, kAll, {0x34, 0x12}, 0x1234},
      {kLittle, true, 16, 2, kAll, {0x00, 0x10, 0x00, 0x30}, 0x2000},
      {kLittle, true, 16, 2, kAll, {0xFF, 0xFF, 0x00, 0x00}, 0},  // toward zero
      {kLittle, true, 24, 3, kAll, {0, 0x00, 0x10, 0, 0x00, 0x30, 0, 0x00, 0x7F}, 0x2000},
      {kBig, false, 32, 2, kAll, {0x90, 0x00, 0, 0, 0xB0, 0x00, 0, 0}, 0x2000},
      {kLittle, true, 8, 2, kAll, {0x10, 0x30}, 0x40 * 128},
      {kLittle, false, 8, 2, kAll, {0x90, 0xB0}, (0x90 + 0xB0) * 128 - 32768},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << (c.is_signed ? "signed" : "unsigned") << ", "
                                    << (c.order == kBig ? "big" : "little") << "-endian, channel " << c.channel
                                    << " of " << c.channels);
    CSampleConv conv;
    ASSERT_TRUE(conv.Select(c.order, c.is_signed, c.bits, c.channels, c.channel));
    // The stride spans a whole frame, not one sample: three 24-bit channels take 9 bytes, and 20
    // bits round up to 3.
    ASSERT_EQ(conv.Stride(), c.frame.size());
    EXPECT_EQ(conv.Read(c.frame.data()), c.expected);
  }
}

TEST(SampleConv, WritersPutTheValueWhereTheReadersFindIt) {
  // 8 bits is left out because its readings are multiples of 257 when signed, so 0x1234 could not
  // come back exactly.
  for (uint32_t bits : {16u, 24u, 32u})
    for (uint8_t order : {kBig, kLittle})
      for (bool is_signed : {false, true})
        for (uint32_t channel : {0u, 1u, kAll}) {
          CSampleConv conv;
          ASSERT_TRUE(conv.Select(order, is_signed, bits, 2, channel));
          for (int32_t value : {-32768, -1, 0, 1, 0x1234, 32767}) {
            // The filler exposes a channel left unwritten: with kAll, signed 0x1234 averaged with
            // 0xAAAA would read -8593.
            std::vector<uint8_t> frame(conv.Stride(), 0xAA);
            conv.Write(frame.data(), value);
            EXPECT_EQ(conv.Read(frame.data()), value) << bits << " bits, channel " << channel;
          }
        }
}

TEST(SampleConv, AnUnusableFormatReadsZeroWithAWideStride) {
  struct Case {
    uint8_t order;
    uint32_t bits;
    uint32_t channels;
    uint32_t channel;
  };
  // The third-last row has no channels, the next asks for index 2 of 2, and the last differs from
  // a valid format only in its byte order.
  for (const Case& c : {Case{kLittle, 0, 1, 0}, Case{kLittle, 33, 1, 0}, Case{kLittle, 16, 0, kAll},
                        Case{kLittle, 16, 2, 2}, Case{2, 16, 1, 0}}) {
    CSampleConv conv;
    EXPECT_FALSE(conv.Select(c.order, true, c.bits, c.channels, c.channel));
    EXPECT_EQ(conv.Stride(), CSampleConv::kInvalidStride);
    // Nonzero filler, so a reading of 0 cannot come from the data.
    const std::vector<uint8_t> frame(CSampleConv::kInvalidStride, 0x55);
    EXPECT_EQ(conv.Read(frame.data()), 0);
  }
  CSampleConv conv;
  conv.Init();
  EXPECT_EQ(conv.Stride(), 2u);
  const uint8_t sample[] = {0x34, 0x92};
  EXPECT_EQ(conv.Read(sample), static_cast<int16_t>(0x9234));
}

}  // namespace
