/*
 * Checks CRC-32 against its published check value and sends text through a seeded scrambler and
 * back, where the same seed restores it.
 */
#include "foundation/text/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace crc32_test {

namespace {

TEST(Crc, CheckValueAndScramblerRoundTrip) {
  EXPECT_EQ(Crc32Of({reinterpret_cast<const uint8_t*>("123456789"), 9}), 0xCBF43926u);
  Crc32 crc;
  crc.Init(0xFFFFFFFFu);
  crc.Update("1234");
  crc.Update("56789");
  // Value returns the register without the final inversion, so the caller starts it at all ones
  // and inverts at the end. Feeding the digits in two pieces must give the one-piece result.
  EXPECT_EQ(~crc.Value(), 0xCBF43926u);
  EXPECT_EQ(Crc32Table()[1], 0x77073096u);

  const std::string secret = "pass word \xC3\xA9";
  LInlineTextStream scrambled;
  ScrambleText(secret, 0x1234ABCDu, scrambled);
  ASSERT_EQ(scrambled.Length(), secret.size());
  EXPECT_NE(scrambled.View(), secret);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(scrambled.CStr()),
                                       scrambled.Length());
  LInlineTextStream back;
  UnscrambleText(bytes, 0x1234ABCDu, back);
  EXPECT_EQ(back.View(), secret);
  LInlineTextStream wrong;
  UnscrambleText(bytes, 0x1234ABCEu, wrong);
  EXPECT_NE(wrong.View(), secret);
}

TEST(Crc, ScrambledBytesMayHoldNulAndStillComeBack) {
  // k = (seed & 0xFF) ^ c = 0xFF makes the stored byte 0.
  const std::string text = "\x0F" "abc";
  LInlineTextStream scrambled;
  // Here 0xF0 ^ 0x0F is 0xFF, so the first stored byte is 0 and readers must go by the length, not
  // a terminator.
  ScrambleText(text, 0xF0u, scrambled);
  ASSERT_EQ(scrambled.Length(), 4u);
  EXPECT_EQ(scrambled.View()[0], '\0');
  LInlineTextStream back;
  UnscrambleText({reinterpret_cast<const uint8_t*>(scrambled.View().data()), 4}, 0xF0u, back);
  EXPECT_EQ(back.View(), text);
}

}  // namespace

}  // namespace crc32_test
