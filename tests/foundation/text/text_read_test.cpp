/*
 * Checks the readers that take numbers, words, fields and lines from an LCharSrc. The source
 * carries the read position from one call to the next, so the tests look at the unread rest as
 * well as at the result. What a reader puts back, such as a line end or a delimiter, is there for
 * the next call to find.
 */
#include "foundation/text/text_read.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/char_src.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"
#include "tests/support/text_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_read_test {

namespace {

TEST(TextRead, InLineReadersStopAtTheLineEnd) {
  LCharSrc src{std::string_view(" \t\n12")};
  long value = 0;
  EXPECT_FALSE(ReadIntInLine(src, value));
  EXPECT_EQ(Rest(src), "\n12");  // the line end was put back
  // SetRange takes an explicit byte count, so the number must be changed along with the literal.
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
  // A line end is no blank for NextNonBlankChar and is returned as a character, while 0 means that
  // the source ran out.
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
  // A failed read empties the word, so "second" does not linger from the call before.
  EXPECT_FALSE(ReadWordStr(src, word));
  EXPECT_EQ(word.View(), "");

  LInlineTextStream out;
  src.SetRange(" \n a  b \t\r\n", 11);
  EXPECT_TRUE(ReadTrimmed(src, out));
  EXPECT_EQ(out.View(), "a  b");
  // Cleared so that the zero length below speaks for the failed read alone.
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
  // A false result means an empty field, not the end of the input: in the third row the comma is
  // still consumed and c remains to be read. A line end stays unread even when consume is set.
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
  // Two different line-end bytes in a row form one line end, two equal ones form two. After \r\r
  // the second \r is therefore still unread and ends an empty line.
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
  // ReadToLineEnd stops before the line end, so a loop over lines needs SkipLineEnd between reads
  // or it stays in place. It also appends: the stream is not cleared here and ends up as "onetwo".
  LCharSrc src{std::string_view("one\r\ntwo")};
  LInlineTextStream line;
  EXPECT_TRUE(ReadToLineEnd(src, line));
  EXPECT_EQ(line.View(), "one");
  EXPECT_FALSE(ReadToLineEnd(src, line));  // at the line end: nothing to copy
  EXPECT_TRUE(SkipLineEnd(src));
  EXPECT_TRUE(ReadToLineEnd(src, line));
  EXPECT_EQ(line.View(), "onetwo");
}

TEST(TextRead, WhiteSpaceIsTheCLocalesWhateverTheProcessLocale) {
  // 0xA0 is a no-break space in Latin-1 but never white space here.
  LCharSrc src{std::string_view("\xA0x y")};
  LStr word;
  // The x is no hex digit, so the escape ends before it and the word is two bytes long.
  EXPECT_TRUE(ReadWordStr(src, word));
  EXPECT_EQ(word.View(), "\xA0x");
}

}  // namespace

}  // namespace text_read_test
