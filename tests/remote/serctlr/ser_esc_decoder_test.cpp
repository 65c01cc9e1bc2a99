// Backslash escapes of serial command lines, line by line as the sender
// feeds them (the decoder is reset before each line).
#include "remote/serctlr/ser_esc_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_esc_decoder_test {

namespace {

std::string Decoded(std::string_view line) {
  CSerEscDecoder decoder;
  decoder.Reset();
  std::string out;
  uint8_t bytes[2];
  for (char c : line) {
    const uint32_t n = decoder.Feed(static_cast<uint8_t>(c), bytes);
    EXPECT_LE(n, 2u);
    out.append(reinterpret_cast<const char*>(bytes), n);
  }
  return out;
}

TEST(SerEscDecoder, DecodesTheEscapeTable) {
  struct Case {
    std::string_view line;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"\\x41", "A"},
      {"\\x7Z", std::string_view("\x07Z", 2)},
      {"\\\\", "\\"},
      {"\\x0D\\x0a", "\r\n"},
      {"\\n", "n"},
      {"\\X41", "X41"},  // only a lower-case x opens a hex escape
      {"PWR\\x4", "PWR"},  // still open at the line end: nothing
      {"a\\", "a"},
      {"\\x4\\x42", std::string_view("\x04" "B", 2)},
      {"\\xfF\\x00!", std::string_view("\xff\x00!", 3)},
      {"\\x", ""},
      {"plain text", "plain text"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.line), c.bytes) << c.line;
}

TEST(SerEscDecoder, ResetDropsAnOpenEscape) {
  CSerEscDecoder decoder;
  uint8_t bytes[2];
  EXPECT_EQ(decoder.Feed('\\', bytes), 0u);
  EXPECT_EQ(decoder.Feed('x', bytes), 0u);
  EXPECT_EQ(decoder.Feed('4', bytes), 0u);
  decoder.Reset();
  ASSERT_EQ(decoder.Feed('1', bytes), 1u);
  EXPECT_EQ(bytes[0], '1');
}

}  // namespace

}  // namespace ser_esc_decoder_test
