// File-name extensions and four-character codes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "foundation/files/file_name.h"
#include "foundation/four_cc.h"

namespace {

TEST(FileName, ComponentsSplitAtSeparators) {
  struct Case {
    const char* text;
    // Passes the first component and the whole run of separators behind it: "a::b" gives 3.
    // Without a separator it reaches the end, so "abc" gives 3 too.
    size_t after_separators;  // offset SkipPathSeparators answers
    // A trailing separator leaves an empty last component: "dir/" gives 4, its length.
    size_t last_component;    // offset LastPathComponent answers
  };
  const Case cases[] = {
      {"a::b", 3, 3},           {"abc", 3, 0}, {"x:y\\z", 2, 4},
      {"/home/show.dms", 1, 6}, {"", 0, 0},    {"dir/", 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SkipPathSeparators(c.text) - c.text, static_cast<ptrdiff_t>(c.after_separators))
        << c.text;
    EXPECT_EQ(LastPathComponent(c.text) - c.text, static_cast<ptrdiff_t>(c.last_component))
        << c.text;
  }
}

TEST(FileName, ExtensionIsTheLastPointNotFollowedByMoreWords) {
  struct Case {
    const char* name;
    // Blanks at the end are ignored, but a blank between later words or a path separator after the
    // point rules it out: "x:y.dmx " gives 3, "a.b c" and "v1.5/show" give -1.
    long dot;  // offset of the extension's '.', -1 for none
    const char* lower;
    const char* replaced;  // with the extension "xml"
  };
  const Case cases[] = {
      {"x:y.dmx ", 3, "dmx", "x:y.xml"},
      {"Show.DMS", 4, "dms", "Show.xml"},
      {"a.b c", -1, "", "a.b c.xml"},
      {"a .B  ", 2, "b", "a .xml"},
      {"show.v2.dms", 7, "dms", "show.v2.xml"},
      {"v1.5/show", -1, "", "v1.5/show.xml"},
      {"noext", -1, "", "noext.xml"},
      {"trail.", 5, "", "trail.xml"},
      {"", -1, "", ".xml"},
  };
  for (const Case& c : cases) {
    const char* dot = FindExtension(c.name);
    if (c.dot < 0) {
      // Without an extension the answer points at the terminating NUL, not null, so it can be
      // dereferenced.
      EXPECT_EQ(*dot, 0) << c.name;
    } else {
      EXPECT_EQ(dot - c.name, c.dot) << c.name;
    }
    LStr text;
    GetExtensionLower(text, c.name);
    EXPECT_EQ(text.View(), c.lower) << c.name;
    ReplaceExtension(text, c.name, "xml");
    EXPECT_EQ(text.View(), c.replaced) << c.name;
  }
  LStr text;
  // An empty extension takes the point away as well.
  ReplaceExtension(text, "show.dms", "");
  EXPECT_EQ(text.View(), "show");
  // The text still holds "show" here, so a null name must clear it.
  GetExtensionLower(text, nullptr);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(FourCC, TextFormsPadDropBlanksAndStopAtNul) {
  struct Case {
    const char* text;
    uint32_t code;
  };
  // The first character lands in the highest byte and short text is padded with blanks (0x20), so
  // "ab" gives 0x61622020. Empty and null text give 0, not four blanks.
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

  // Blanks go at both ends but stay inside, so 0x61206220 gives "a b"; a zero byte ends the text,
  // so 0x61006263 gives "a".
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

TEST(FourCC, ByteHelpers) {
  EXPECT_EQ(SwapU16(0x1234), 0x3412);
  EXPECT_EQ(SwapU32(0x12345678u), 0x78563412u);
  EXPECT_TRUE(Equal4CC(FourCC("UNMT"), TextToFourCC("UNMT")));
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04};
  uint32_t value = 0;
  CopyU32(value, bytes);
  // Compares memory rather than a number, so the check holds on either byte order.
  EXPECT_EQ(std::memcmp(&value, bytes, 4), 0);

  std::array<uint8_t, 8> out{};
  // The answer is the count of characters copied, which is also stored in the first byte.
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
