/*
 * Checks reading and writing of text fields that may be quoted. Each table row feeds a text to a
 * character source, reads one or more fields and compares both the text and the result. The unread
 * rest is checked for CSV fields, because the next read on the same source starts there. The
 * writer is checked against fixed texts and by reading its output back.
 */
#include "foundation/text/quoted_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace quoted_fields_test {

namespace {

struct CsvCase {
  const char* input;
  std::vector<std::pair<std::string, bool>> fields;  // each read: text, result
  const char* rest;                                  // unread after the last read
};

TEST(CsvField, ReadsFieldsQuotesAndLineEnds) {
  // A line end stops a field but stays unread; at the start of a read it gives false, as does the
  // end of the text. Doubled quotes leave one quote inside a quoted field, but vanish from the
  // field that starts plain, say ""hi"".
  const CsvCase cases[] = {
      {"a,b", {{"a", true}}, "b"},
      {"\"x,\"\"y\"\"\",z", {{"x,\"y\"", true}}, "z"},
      {",b", {{"", true}}, "b"},
      {"\nnext", {{"", false}}, "\nnext"},
      {"a\r\nb", {{"a", true}}, "\r\nb"},
      {"\"two\nlines\"\n", {{"two\nlines", true}}, "\n"},
      {"a,,c", {{"a", true}, {"", true}, {"c", true}, {"", false}}, ""},
      {"say \"\"hi\"\"", {{"say hi", true}}, ""},
  };
  for (const CsvCase& c : cases) {
    LCharSrc src{std::string_view(c.input)};
    for (const auto& [text, result] : c.fields) {
      LInlineTextStream out;
      EXPECT_EQ(ReadCSVField(src, out), result) << c.input;
      EXPECT_EQ(out.View(), text) << c.input;
    }
    std::string rest(src.Remaining(), '\0');
    src.Read(rest.data(), rest.size());
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

TEST(QuotedText, ReadsQuotedWordsAndFields) {
  struct Case {
    const char* input;
    bool allow_lines;
    bool result;
    const char* text;
  };
  // Either quote mark can open a word, and doubling it inside stands for one. When lines aren't
  // allowed, a newline ends the word and the read still succeeds. An empty pair of quotes is a
  // word; blanks alone are not.
  const Case cases[] = {
      {"  'it''s' tail", false, true, "it's"},
      {"\"a \"\"b\"\"\"", false, true, "a \"b\""},
      {"\"cut\nhere\"", false, true, "cut"},
      {"\"keep\nhere\"", true, true, "keep\nhere"},
      {"  plain word", false, true, "plain"},
      {"\"\"", false, true, ""},
      {"   ", false, false, ""},
  };
  for (const Case& c : cases) {
    LCharSrc src{std::string_view(c.input)};
    LInlineTextStream out;
    EXPECT_EQ(ReadQuoted(src, out, c.allow_lines), c.result) << c.input;
    EXPECT_EQ(out.View(), c.text) << c.input;
  }

  // A separator within quotes belongs to the field, text between the closing quote and the
  // separator is dropped, and blanks around a plain field are trimmed.
  LCharSrc src{std::string_view("\"a;b\" junk;  c d ;\"e\"")};
  std::vector<std::string> fields;
  for (LInlineTextStream out; ReadFieldQuoted(src, out, ';', false); out.Clear()) {
    fields.emplace_back(out.View());
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"a;b", "c d", "e"}));
}

TEST(QuotedText, WriteQuotedQuotesOnlyWhenNeeded) {
  struct Case {
    const char* text;
    bool always;
    const char* written;
  };
  // Blanks, tabs and quotes force quoting. An empty or null text writes nothing unless quotes are
  // always asked for.
  const Case cases[] = {
      {"abc", false, "abc"},
      {"abc", true, "\"abc\""},
      {"a b", false, "\"a b\""},
      {"tab\there", false, "\"tab\there\""},
      {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
      {"", false, ""},
      {nullptr, false, ""},
      {nullptr, true, "\"\""},
  };
  for (const Case& c : cases) {
    LInlineTextStream out;
    WriteQuoted(c.text, out, c.always);
    EXPECT_EQ(out.View(), c.written) << (c.text ? c.text : "(null)");
    // The pointer is tested first because two rows are null.
    if (c.text && *c.text && c.always) {
      LCharSrc src{out.View()};
      LInlineTextStream back;
      ASSERT_TRUE(ReadQuoted(src, back, true));
      EXPECT_EQ(back.View(), c.text);
    }
  }
}

}  // namespace

}  // namespace quoted_fields_test
