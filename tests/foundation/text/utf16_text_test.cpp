/*
 * Checks LUtf16Text, which converts UTF-8 to UTF-16 units and keeps its old content when the input
 * is invalid.
 */
#include "foundation/text/utf16_text.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace utf16_text_test {

namespace {

TEST(Utf16Text, CountsUnitsAndBytes) {
  struct Case {
    const char* utf8;
    std::u16string_view units;
  };
  // U+1F3B5 less 0x10000 is 0xF3B5; its upper bits 0x3C give D83C and its lower ten bits 0x3B5
  // give DFB5.
  const Case cases[] = {
      {"abc", u"abc"},
      {"", u""},
      {nullptr, u""},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xF0\x9F\x8E\xB5", u"\xD83C\xDFB5"},  // U+1F3B5, outside the BMP: a surrogate pair
  };
  for (const Case& c : cases) {
    LUtf16Text text(c.utf8);
    EXPECT_EQ(text.View(), c.units) << (c.utf8 ? c.utf8 : "(null)");
    EXPECT_EQ(text.Length(), c.units.size());
    EXPECT_EQ(text.ByteCount(), 2 * c.units.size());
    EXPECT_NE(text.Data(), nullptr);
  }
}

TEST(Utf16Text, ShorterAssignLeavesOnlyItsUnits) {
  LUtf16Text text("a longer text");
  text.Assign("ab");
  EXPECT_EQ(text.View(), u"ab");
  EXPECT_EQ(text.Length(), 2u);
  text.Assign(std::string_view());
  EXPECT_EQ(text.Length(), 0u);
}

TEST(Utf16Text, InvalidUtf8LeavesTheBlockUnchanged) {
  LUtf16Text fresh("\xC3\x28");
  EXPECT_EQ(fresh.Length(), 0u);
  LUtf16Text text("kept");
  // In turn: a missing continuation byte, an overlong form, an encoded surrogate, a value above
  // U+10FFFF, and a good beginning with a bad last byte, which must not leave "abc" behind.
  for (const char* bad : {"\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "abc\xFF"}) {
    text.Assign(bad);
    EXPECT_EQ(text.View(), u"kept") << "bad text of " << std::string_view(bad).size() << " bytes";
  }
}

}  // namespace

}  // namespace utf16_text_test
