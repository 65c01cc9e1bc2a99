/*
 * Checks the conversion between short texts and 32-bit codes in both directions, using tables of
 * pairs and then a round trip. The byte helpers are checked on fixed values, and CopyToPStr on a
 * small buffer whose first byte holds the count.
 */
#include "foundation/four_cc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace four_cc_test {

namespace {

TEST(FourCC, TextFormsPadDropBlanksAndStopAtNul) {
  struct Case {
    const char* text;
    uint32_t code;
  };
  // Short text is filled with blanks on the right, yet empty and null text give 0 and not four
  // blanks.
  const Case to_code[] = {
      {"ab", 0x61622020},
      {"LAYO", 0x4C41594F},
      {"CST#", 0x43535423},
      {"abcdef", 0x61626364},
      {"", 0},
      {nullptr, 0},
      {" a", 0x20612020},
  };
  for (const Case& c : to_code) {
    EXPECT_EQ(TextToFourCC(c.text), c.code) << (c.text ? c.text : "(null)");
  }
  static_assert(FourCC("LAYO") == 0x4C41594F && FourCC("ab") == 0x61622020 && FourCC("") == 0);

  // Blanks at both ends are dropped while the one inside "a b" stays; 0x61006263 gives "a" because
  // reading stops at the zero byte.
  const Case to_text[] = {
      {"ab", 0x61622020}, {"ab", 0x20616220},  {"a", 0x61006263}, {"", 0},
      {"", 0x20202020},   {"a b", 0x61206220},
  };
  for (const Case& c : to_text) {
    EXPECT_EQ(FourCCToText(c.code).View(), c.text) << std::hex << c.code;
  }
  for (const char* text : {"LAYO", "BNMT", "ab", "x"}) {
    EXPECT_EQ(FourCCToText(TextToFourCC(text)).View(), text);
  }
}

TEST(FourCC, ByteSwapsReverseTheOrderAndCountedTextsAreCutToTheirRoom) {
  EXPECT_EQ(SwapU16(0x1234), 0x3412);
  EXPECT_EQ(SwapU32(0x12345678u), 0x78563412u);
  EXPECT_TRUE(Equal4CC(FourCC("UNMT"), TextToFourCC("UNMT")));
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04};
  uint32_t value = 0;
  // Comparing memory keeps this check independent of the machine's byte order.
  CopyU32(value, bytes);
  EXPECT_EQ(std::memcmp(&value, bytes, 4), 0);

  std::array<uint8_t, 8> out{};
  EXPECT_EQ(CopyToPStr("abcdef", out, 3), 3);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(std::memcmp(out.data() + 1, "abc", 3), 0);
  EXPECT_EQ(CopyToPStr("abcdefghijk", out, 255), 7);  // cut to the room after the count
  EXPECT_EQ(out[7], 'g');
  EXPECT_EQ(CopyToPStr(nullptr, out, 10), 0);
  EXPECT_EQ(out[0], 0);
  // An empty span has no room even for the count byte.
  EXPECT_EQ(CopyToPStr("a", std::span<uint8_t>(), 10), 0);
}

}  // namespace

}  // namespace four_cc_test
