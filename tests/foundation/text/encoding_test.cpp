/*
 * Exercises the conversions between UTF-8, UTF-16, legacy encodings and length-prefixed strings,
 * along with decomposition and line ends. Mostly, tables pair an input with its exact output, and
 * conversions with an inverse are also run back to the start. Two levels of UTF-8 checking are
 * kept apart: a loose one that looks at byte structure, and a strict one that also refuses
 * overlong forms, surrogates and values past U+10FFFF. The decomposition test reads the Unicode
 * data file through bzip2, so both must be installed.
 */
#include "foundation/text/encoding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/text/char_src.h"
#include "foundation/text/text_stream.h"
#include "tests/support/text_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace encoding_test {

namespace {

std::string Utf8(std::initializer_list<char32_t> code_points) {
  std::string out;
  for (char32_t c : code_points) AppendUTF8Char(out, c);
  return out;
}

TEST(Utf8, ValidityFollowsByteStructureOnly) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\x80", false},                 // a lone continuation byte
      {"\xE2\x82", false},             // the text ends inside a sequence
      {"\xF0\x9F\x8E\xB5", true},
      {"caf\xC3\xA9", true},
      {"\xC0\xAF", true},              // overlong, but well formed: stored text keeps its meaning
      {"\xF5\x80\x80\x80", true},
      {"\xF8\x88\x80\x80\x80", false},  // five leading ones
      {"a\xC3" "b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUTF8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
  // A null pointer counts as valid, like the empty text.
  EXPECT_TRUE(IsValidUTF8(static_cast<const char*>(nullptr)));
}

TEST(Utf8, DecodingIsStrict) {
  struct Case {
    std::string_view bytes;
    uint32_t result;
    char32_t code_point;
    std::string_view left;  // what the source still holds afterwards
  };
  // A sequence with the right structure but a forbidden value is consumed whole and gives one
  // replacement, so nothing is left. F4 90 80 80 works out to 0x110000, one past the limit, while
  // F4 8F BF BF is exactly 0x10FFFF.
  const Case cases[] = {
      {"\xF0\x9F\x8E\xB5!", kDecodeDone, 0x1F3B5, "!"},
      {"A", kDecodeDone, 'A', ""},
      {"\xC3\xA9", kDecodeDone, 0xE9, ""},
      {"\xC0\xAF", kDecodeMalformed, kReplacementChar, ""},         // overlong "/"
      {"\xE0\x80\xAF", kDecodeMalformed, kReplacementChar, ""},     // overlong "/"
      {"\xED\xA0\x80", kDecodeMalformed, kReplacementChar, ""},     // surrogate
      {"\xF5\x80\x80\x80", kDecodeMalformed, kReplacementChar, ""},  // past U+10FFFF
      {"\xF4\x90\x80\x80", kDecodeMalformed, kReplacementChar, ""},
      {"\xF4\x8F\xBF\xBF", kDecodeDone, 0x10FFFF, ""},
      {"\xBF", kDecodeMalformed, kReplacementChar, ""},
      {"\xE2\x82" "A", kDecodeMalformed, kReplacementChar, "A"},  // the breaking byte is read next
      {"\xE2\x82", kDecodeMalformed, kReplacementChar, ""},
      {"", kDecodeEnd, 0, ""},
  };
  for (const Case& c : cases) {
    LCharSrc source(c.bytes);
    char32_t code_point = 0;
    EXPECT_EQ(DecodeUTF8Char(source, code_point), c.result) << testing::PrintToString(c.bytes);
    // At the end of the input there is no character, so the code point is left unchecked.
    if (c.result != kDecodeEnd) {
      EXPECT_EQ(code_point, c.code_point) << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(Rest(source), c.left);
    // The whole-text check can be compared with a single decode because what follows the first
    // character in these rows is plain ASCII at most.
    EXPECT_EQ(IsStrictUTF8(c.bytes), c.result != kDecodeMalformed)
        << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, EncodingWritesOneToFourBytes) {
  struct Case {
    char32_t code_point;
    std::string_view bytes;
  };
  // The values sit on the length boundaries: 0x7FF is the last with two bytes, 0x800 the first
  // with three, 0x10000 the first with four.
  const Case cases[] = {
      {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    LInlineTextStream out;
    EXPECT_TRUE(WriteUTF8Char(out, c.code_point));
    EXPECT_EQ(out.View(), c.bytes);
  }
  // Both ends of the surrogate range and the first value past the limit are refused, and a refusal
  // must leave the output untouched.
  for (const char32_t refused : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    LInlineTextStream out;
    EXPECT_FALSE(WriteUTF8Char(out, refused));
    EXPECT_EQ(out.Length(), 0u);
  }
}

TEST(Utf8, NextCharacterSkipsContinuationBytes) {
  // Characters start at offsets 0, 2 and 3, and the terminator is at 7. Stepping from the
  // terminator stays there, so a loop cannot run past the text. The literal is split because "a"
  // would otherwise be read as part of the hex escape.
  const char* text = "\xC3\xA9" "a\xF0\x9F\x8E\xB5";
  const char* second = NextUTF8Char(text);
  EXPECT_EQ(second, text + 2);
  EXPECT_EQ(NextUTF8Char(NextUTF8Char(second)), text + 7);
  EXPECT_EQ(NextUTF8Char(text + 7), text + 7);
  EXPECT_EQ(NextUTF8Char(nullptr), nullptr);
}

TEST(Decomposition, HangulAndCombiningMarks) {
  std::string out;
  // Hangul syllables decompose by arithmetic: 0xAC01 is 1 past the base 0xAC00, which gives the
  // first leading consonant, the first vowel and trailing consonant number 1, 0x11A8.
  EXPECT_TRUE(DecomposeUTF8(Utf8({0xAC01}), out));
  EXPECT_EQ(out, Utf8({0x1100, 0x1161, 0x11A8}));

  out.clear();
  // The dot below (U+0323) has combining class 220 and the acute (U+0301) 230. Marks are sorted by
  // ascending class, so the two swap.
  EXPECT_TRUE(DecomposeUTF8(Utf8({'e', 0x0301, 0x0323}), out));
  EXPECT_EQ(out, Utf8({'e', 0x0323, 0x0301}));

  out.clear();
  // U+1E69 first splits into U+1E63 and U+0307, then U+1E63 into "s" and U+0323, so one level of
  // lookup would not be enough.
  EXPECT_TRUE(DecomposeUTF8(Utf8({0x1E69, 'x'}), out));  // s with dot below and dot above, nested
  EXPECT_EQ(out, Utf8({'s', 0x0323, 0x0307, 'x'}));

  out.clear();
  EXPECT_FALSE(DecomposeUTF8(std::string_view("a\xC3\xA9\xC0\xAF" "b"), out));
  EXPECT_EQ(out, Utf8({'a', 'e', 0x0301}));  // written up to the malformed sequence
}

// Reads hexadecimal numbers separated by spaces, so "0044 0307" gives two code points.
std::vector<char32_t> ParseCodePoints(const std::string& field) {
  std::vector<char32_t> code_points;
  std::istringstream in(field);
  std::string hex;
  while (in >> hex) code_points.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
  return code_points;
}

std::string Utf8(const std::vector<char32_t>& code_points) {
  std::string out;
  for (char32_t c : code_points) AppendUTF8Char(out, c);
  return out;
}

// Drops the success flag. Malformed input would come back cut short and show up as a mismatch in
// the comparison.
std::string Nfd(const std::string& text) {
  std::string out;
  DecomposeUTF8(text, out);
  return out;
}

TEST(Decomposition, PassesTheUnicodeNormalizationTest) {
  const char kTestFile[] = "/usr/share/unicode/NormalizationTest.txt.bz2";
  ASSERT_EQ(access(kTestFile, R_OK), 0) << "install the unicode-data package";
  FILE* pipe = popen("bzip2 -dc /usr/share/unicode/NormalizationTest.txt.bz2", "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char chunk[65536];
  // Reads until the pipe is drained, since one read may return less than a full chunk. The close
  // below then yields the exit status of bzip2, and a failed decompression fails the test.
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
  ASSERT_EQ(pclose(pipe), 0);

  std::istringstream lines(text);
  std::string line;
  int checked = 0;
  std::set<char32_t> listed;
  bool in_part1 = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("@Part")) in_part1 = line.starts_with("@Part1");
    if (line.empty() || line[0] == '#' || line[0] == '@') continue;
    std::vector<std::string> columns;
    std::istringstream fields(line);
    // Stops after five columns, which leaves out the remark at the end of the line.
    for (std::string field; columns.size() < 5 && std::getline(fields, field, ';');) columns.push_back(field);
    ASSERT_EQ(columns.size(), 5u) << line;
    const std::string c3 = Utf8(ParseCodePoints(columns[2]));
    const std::string c5 = Utf8(ParseCodePoints(columns[4]));
    // The first three columns must decompose to the third and the last two to the fifth. Including
    // the targets themselves also shows that decomposed text does not change again.
    for (int i : {0, 1, 2}) ASSERT_EQ(Nfd(Utf8(ParseCodePoints(columns[i]))), c3) << line;
    for (int i : {3, 4}) ASSERT_EQ(Nfd(Utf8(ParseCodePoints(columns[i]))), c5) << line;
    if (in_part1) listed.insert(ParseCodePoints(columns[0]).front());
    ++checked;
  }
  // Guards against a truncated data file, with which the loop would pass after checking little.
  EXPECT_GT(checked, 19000);
  // Every code point not listed in part 1 is its own decomposition.
  for (char32_t c = 0x20; c <= kMaxCodePoint; ++c) {
    // Surrogates are skipped because they have no UTF-8 form.
    if ((c >= 0xD800 && c <= 0xDFFF) || listed.count(c)) continue;
    const std::string single = Utf8({c});
    ASSERT_EQ(Nfd(single), single) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(LegacyText, MacRomanConvertsBothWays) {
  EXPECT_EQ(LegacyToUTF8("caf\x8E"), "caf\xC3\xA9");
  EXPECT_EQ(LegacyToUTF8("\xDB\xF0\xA5"), Utf8({0x20AC, 0xF8FF, 0x2022}));
  EXPECT_EQ(UTF8ToLegacy("caf\xC3\xA9 \xE2\x82\xAC"), "caf\x8E \xDB");
  // One "?" stands for the Chinese character and one for the two-byte overlong sequence, not one
  // per byte.
  EXPECT_EQ(UTF8ToLegacy(Utf8({0x4E2D}) + "\xC0\xAF" "x"), "??x");  // no Mac Roman form; malformed

  std::string all;
  // The string begins with a NUL byte, so this round trip also shows that the conversions go by
  // length.
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string converted = LegacyToUTF8(all);
  EXPECT_TRUE(IsStrictUTF8(converted));
  EXPECT_EQ(UTF8ToLegacy(converted), all);  // every byte has its own code point

  EXPECT_STREQ(LAppEncText("\xC3\xA9t\xC3\xA9").CStr(), "\x8Et\x8E");
  const char* text = "\x8E" "a";
  EXPECT_EQ(NextLegacyChar(text), text + 1);
  EXPECT_EQ(NextLegacyChar(text + 2), text + 2);
}

TEST(LegacyText, AnyTextKeepsUtf8AndConvertsTheRest) {
  LStr out;
  SetAnyText(out, "caf\xC3\xA9");
  EXPECT_EQ(out.View(), "caf\xC3\xA9");
  // A lone 0x8E is not UTF-8, so it is read as Mac Roman and gives the same text as above.
  SetAnyText(out, "caf\x8E");
  EXPECT_EQ(out.View(), "caf\xC3\xA9");
  SetAnyText(out, nullptr);
  EXPECT_TRUE(out.IsEmpty());
  // The last argument counts bytes: one of the two bullets is taken.
  SetAppEncText(out, "\xA5\xA5", 1);
  EXPECT_EQ(out.View(), Utf8({0x2022}));
}

// Text from another program's file: strict UTF-8 stays, anything else is
// read as Windows-1252 (Latin-1 with the typographic characters at 0x80-0x9F)
// and always comes out as strict UTF-8.
TEST(LegacyText, ImportedTextKeepsUtf8AndReadsTheRestAsWindows1252) {
  const struct {
    std::string text;
    std::string converted;
  } cases[] = {
      {"Caf\xE9", "Caf\xC3\xA9"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"\x80 \x93x\x94 \x9F", Utf8({0x20AC, ' ', 0x201C, 'x', 0x201D, ' ', 0x178})},
      {"\x81\xFF", Utf8({0x81, 0xFF})},
      {"\xC0\x80", Utf8({0xC0, 0x20AC})},  // an overlong form is no UTF-8
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string converted = ImportedTextToUTF8(c.text, Windows1252Encoding());
    EXPECT_EQ(converted, c.converted);
    EXPECT_TRUE(IsStrictUTF8(converted));
  }
  // Windows-1252 leaves a few bytes such as 0x81 unassigned. They too need a code point of their
  // own, here U+0081, or the round trip would lose them.
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(UTF8ToLegacy(LegacyToUTF8(all, Windows1252Encoding()), Windows1252Encoding()), all);
}

TEST(LineEnds, EveryLineEndBecomesOneLf) {
  struct Case {
    const char* in;
    const char* out;
  };
  // CR LF and LF CR each count as one line end, paired from the left. So LF CR LF is a pair and a
  // single LF, which makes two, and CR CR is two as well.
  const Case cases[] = {
      {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"}, {"a\n\rb", "a\nb"}, {"a\r\rb", "a\n\nb"},
      {"a\n\nb", "a\n\nb"}, {"a\r\n\r\nb\r", "a\n\nb\n"}, {"\n\r\n", "\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeLineEnds(LStr(c.in)).View(), c.out) << c.in;
  const LStr unchanged("no carriage returns\nhere\n");
  EXPECT_TRUE(LStr::SameAs(NormalizeLineEnds(unchanged), unchanged));
}

TEST(Utf16, ConvertsBothWaysWithReplacementsForBrokenText) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"DMX 512", u"DMX 512"},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // past U+FFFF: a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UTF8ToUTF16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(UTF16ToUTF8(c.utf16), c.utf8) << c.utf8;
  }
  // Malformed UTF-8 and unpaired surrogates stand as U+FFFD.
  EXPECT_EQ(UTF8ToUTF16("\xC3\x28"), u"\uFFFD(");
  EXPECT_EQ(UTF8ToUTF16("\xC0\xAF!"), u"\uFFFD!");  // overlong: one replacement
  // The low surrogate comes before the high one, so they form no pair and each becomes its own
  // U+FFFD.
  const char16_t lone[] = {u'a', 0xDC00, 0xD800, u'b'};
  EXPECT_EQ(UTF16ToUTF8(std::u16string_view(lone, 4)), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  EXPECT_EQ(UTF16ToLStr(u"x\u00E9").View(), "x\xC3\xA9");
}

TEST(LengthPrefixed, ReadsUtf8OrLegacyTextAndWritesTheLegacyFormCut) {
  // The first byte is the count, and the text follows it.
  const uint8_t utf8[] = {2, 0xC3, 0xA9};
  EXPECT_EQ(PStrToLStr(utf8).View(), "\xC3\xA9");
  // 0xC3 would need a continuation byte, which 0x28 is not. The whole text is then read as Mac
  // Roman, where 0xC3 is the square root sign.
  const uint8_t legacy[] = {2, 0xC3, 0x28};  // not UTF-8: Mac OS Roman
  EXPECT_EQ(PStrToLStr(legacy).View(), "\xE2\x88\x9A(");
  const uint8_t short_data[] = {200, 'a', 'b'};  // the count claims more than there is
  EXPECT_EQ(PStrToLStr(short_data).View(), "ab");
  EXPECT_EQ(PStrToLStr({}).View(), "");

  uint8_t out[8] = {};
  // The result counts the text in legacy bytes without the count byte: the two UTF-8 bytes of the
  // accented letter become the single 0x8E.
  EXPECT_EQ(LStrToPStr("caf\xC3\xA9", out, 255), 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{4, 'c', 'a', 'f', 0x8E}));
  EXPECT_EQ(LStrToPStr("abcdefghij", out, 3), 3);  // cut to the maximum
  EXPECT_EQ(out[0], 3);
  // Eight bytes of room hold the count and seven characters, so the smallest of 10, 255 and 7
  // applies and "g" lands in the last byte.
  EXPECT_EQ(LStrToPStr("abcdefghij", out, 255), 7);  // cut to the room
  EXPECT_EQ(out[7], 'g');
  // With no room at all, not even the count can be written.
  EXPECT_EQ(LStrToPStr("abc", std::span<uint8_t>(), 255), 0);
}

}  // namespace

}  // namespace encoding_test
