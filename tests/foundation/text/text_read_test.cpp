#include "foundation/text/text_read.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "foundation/text/char_src.h"
#include "foundation/text/text_stream.h"

namespace {

// What a source still holds, read to its end (or its first NUL).
std::string Rest(LCharSrc& src) {
  std::string rest;
  char c = 0;
  while (src.GetChar(c)) rest += c;
  return rest;
}

TEST(CharSrc, NulEndsTheTextAndTheCursorStaysOnIt) {
  const char bytes[] = {'a', 0, 'b'};
  LCharSrc src(bytes, sizeof(bytes));
  char c = 'x';
  EXPECT_TRUE(src.GetChar(c));
  EXPECT_EQ(c, 'a');
  EXPECT_FALSE(src.GetChar(c));
  EXPECT_EQ(c, 0);
  EXPECT_FALSE(src.GetChar(c));  // still on the NUL
  EXPECT_EQ(src.Remaining(), 2u);
  src.UngetChar();
  EXPECT_TRUE(src.GetChar(c));
  EXPECT_EQ(c, 'a');

  char copy[8] = {};
  EXPECT_EQ(src.Read(copy, sizeof(copy)), 2u);  // Read copies bytes, the NUL included
  EXPECT_EQ(copy[1], 'b');
  EXPECT_EQ(src.Read(copy, sizeof(copy)), 0u);
}

TEST(CharSrc, EmptyRangesAndStepsBeforeTheStart) {
  LCharSrc src(nullptr, 5);
  char c = 'x';
  EXPECT_FALSE(src.GetChar(c));
  src.UngetChar();
  EXPECT_FALSE(src.GetChar(c));
  src.SetRange("ab", 0);
  EXPECT_FALSE(src.GetChar(c));
  src.SetRange("abc", 2);
  src.UngetChar();  // at the start: stays
  EXPECT_EQ(Rest(src), "ab");
  char copy[1];
  src.SetRange("abc", 3);
  EXPECT_EQ(src.Read(copy, 1), 1u);
  EXPECT_EQ(Rest(src), "bc");
}

TEST(CharSrc, RangeSourceHandsOutTheRestWithoutCopying) {
  const std::string text = "head:tail";
  LRangeSrc src(text);
  char head[5];
  ASSERT_EQ(src.Read(head, 5), 5u);
  const char* rest = nullptr;
  EXPECT_EQ(src.Read(rest), 4u);
  EXPECT_EQ(rest, text.data() + 5);
  EXPECT_EQ(src.Read(rest), 0u);
  char c = 0;
  EXPECT_FALSE(src.GetChar(c));
}

TEST(TextRead, ReadIntTakesSignsDigitsAndPutsBackTheRest) {
  struct Case {
    const char* text;
    bool found;
    long value;
    const char* rest;
  };
  const Case cases[] = {
      {"  -12x", true, -12, "x"},
      {"+", false, 0, ""},
      {"+-+5 6", true, -5, " 6"},
      {"--3", true, -3, ""},
      {"\r\n\t 42", true, 42, ""},
      {"-x", false, 0, "x"},
      {"", false, 0, ""},
      {"007", true, 7, ""},
      {"9223372036854775807", true, LONG_MAX, ""},
      {"-9223372036854775808", true, LONG_MIN, ""},
      {"9223372036854775808;", true, LONG_MAX, ";"},
      {"1234567890123456789012345678901234567890 end", true, LONG_MAX, " end"},
      {"-1234567890123456789012345678901234567890", true, LONG_MIN, ""},
  };
  for (const Case& c : cases) {
    LCharSrc src{std::string_view(c.text)};
    long value = 99;
    EXPECT_EQ(ReadInt(src, value), c.found) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(Rest(src), c.rest) << '"' << c.text << '"';
  }
}

TEST(TextRead, ReadIntSaturatesToA32BitValue) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999999999999999999999", INT32_MAX},
      {"-0", 0},
  };
  for (const Case& c : cases) {
    LCharSrc src{std::string_view(c.text)};
    int32_t value = 0;
    EXPECT_TRUE(ReadInt(src, value));
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(TextRead, InLineReadersStopAtTheLineEnd) {
  LCharSrc src{std::string_view(" \t\n12")};
  long value = 0;
  EXPECT_FALSE(ReadIntInLine(src, value));
  EXPECT_EQ(Rest(src), "\n12");  // the line end was put back
  src.SetRange(" 7\n", 3);
  EXPECT_TRUE(ReadIntInLine(src, value));
  EXPECT_EQ(value, 7);

  LInlineTextStream word;
  src.SetRange("  \r\nword", 8);
  EXPECT_FALSE(ReadWordInLine(src, word));
  EXPECT_EQ(Rest(src), "\r\nword");
  src.SetRange("\t\tword next", 11);
  EXPECT_TRUE(ReadWordInLine(src, word));
  EXPECT_EQ(word.View(), "word");
  EXPECT_EQ(NextNonBlankChar(src), 'n');
  src.SetRange("  \n", 3);
  EXPECT_EQ(NextNonBlankChar(src), '\n');
  src.SetRange("   ", 3);
  EXPECT_EQ(NextNonBlankChar(src), 0);
}

TEST(TextRead, WordsAndTrimmedTexts) {
  LCharSrc src{std::string_view("\n  first\tsecond \n")};
  LStr word;
  EXPECT_TRUE(ReadWordStr(src, word));
  EXPECT_EQ(word.View(), "first");
  EXPECT_TRUE(ReadWordStr(src, word));
  EXPECT_EQ(word.View(), "second");
  EXPECT_EQ(Rest(src), " \n");  // the white space after a word is put back
  EXPECT_FALSE(ReadWordStr(src, word));
  EXPECT_EQ(word.View(), "");

  LInlineTextStream out;
  src.SetRange(" \n a  b \t\r\n", 11);
  EXPECT_TRUE(ReadTrimmed(src, out));
  EXPECT_EQ(out.View(), "a  b");
  out.Clear();
  src.SetRange(" \n ", 3);
  EXPECT_FALSE(ReadTrimmed(src, out));
  EXPECT_EQ(out.Length(), 0u);
}

TEST(TextRead, FieldsKeepInnerBlanksAndStopAtTheDelimiterOrLineEnd) {
  struct Case {
    const char* text;
    bool consume;
    bool found;
    const char* field;
    const char* rest;
  };
  const Case cases[] = {
      {"  a b  ,c", true, true, "a b", "c"}, {"  a b  ,c", false, true, "a b", ",c"},
      {"  \t,c", true, false, "", "c"},      {"last  \r\nnext", true, true, "last", "\r\nnext"},
      {"to end ", true, true, "to end", ""}, {"\nx", true, false, "", "\nx"},
  };
  for (const Case& c : cases) {
    LCharSrc src{std::string_view(c.text)};
    LInlineTextStream field;
    EXPECT_EQ(ReadField(src, field, ',', c.consume), c.found) << '"' << c.text << '"';
    EXPECT_EQ(field.View(), c.field) << '"' << c.text << '"';
    EXPECT_EQ(Rest(src), c.rest) << '"' << c.text << '"';
  }
}

TEST(TextRead, LineEndsAreCrLfCrLfOrLfCrAndARepeatBeginsTheNextLine) {
  struct Case {
    const char* text;
    bool found;
    const char* rest;
  };
  const Case cases[] = {
      {"abc\ndef", true, "def"},   {"abc\r\ndef", true, "def"},
      {"abc\n\rdef", true, "def"}, {"abc\r\rdef", true, "\rdef"},
      {"\n\ndef", true, "\ndef"},  {"abc\r", true, ""},
      {"abc", false, ""},          {"", false, ""},
  };
  for (const Case& c : cases) {
    LCharSrc src{std::string_view(c.text)};
    EXPECT_EQ(SkipLineEnd(src), c.found) << '"' << c.text << '"';
    EXPECT_EQ(Rest(src), c.rest) << '"' << c.text << '"';
  }
  LCharSrc src{std::string_view("one\r\ntwo")};
  LInlineTextStream line;
  EXPECT_TRUE(ReadToLineEnd(src, line));
  EXPECT_EQ(line.View(), "one");
  EXPECT_FALSE(ReadToLineEnd(src, line));  // at the line end: nothing to copy
  EXPECT_TRUE(SkipLineEnd(src));
  EXPECT_TRUE(ReadToLineEnd(src, line));
  EXPECT_EQ(line.View(), "onetwo");
}

TEST(TextRead, NumberTextTakesSignsFirstAndOnePoint) {
  struct Case {
    const char* text;
    bool found;
    const char* number;
    const char* rest;
  };
  const Case cases[] = {
      {"  -+1.5.3", true, "-+1.5", ".3"}, {"1-2", true, "1", "-2"},
      {"\t-.5e3", true, "-.5", "e3"},     {"x1", false, "", "x1"},
      {"\n1", false, "", "\n1"},          {".", true, ".", ""},
  };
  for (const Case& c : cases) {
    LCharSrc src{std::string_view(c.text)};
    LInlineTextStream number;
    EXPECT_EQ(ReadNumberText(src, number), c.found) << '"' << c.text << '"';
    EXPECT_EQ(number.View(), c.number) << '"' << c.text << '"';
    EXPECT_EQ(Rest(src), c.rest) << '"' << c.text << '"';
  }
}

TEST(TextRead, WhiteSpaceIsTheCLocalesWhateverTheProcessLocale) {
  // 0xA0 is a no-break space in Latin-1 but never white space here.
  LCharSrc src{std::string_view("\xA0x y")};
  LStr word;
  EXPECT_TRUE(ReadWordStr(src, word));
  EXPECT_EQ(word.View(), "\xA0x");
}

}  // namespace
