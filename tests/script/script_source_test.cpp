#include "script/script_source.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/char_src.h"
#include "foundation/text/text_stream.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace script_source_test {

namespace {

// Reads the whole text, reports `word` after the byte `at` (from 0), and
// returns what WriteError writes.
std::string ErrorAfter(std::string_view text, size_t at, std::string_view word) {
  LCharSrc reader(text);
  LScriptSource source(reader);
  uint8_t c;
  for (size_t i = 0; source.GetChar(c); ++i) {
    if (i == at) source.Error(word);
  }
  LInlineTextStream out;
  source.WriteError(out);
  return std::string(out.View());
}

TEST(ScriptSource, LineEndsCountOnceAndErrorsNameTheirPosition) {
  EXPECT_EQ(ErrorAfter("a\r\nb", 3, "Prim"), "Error: Prim, Line 2, Char 1\n");
  // A CR after an LF starts another line.
  EXPECT_EQ(ErrorAfter("a\n\rb", 3, "Prim"), "Error: Prim, Line 3, Char 1\n");
  EXPECT_EQ(ErrorAfter("a\rb", 2, "Close"), "Error: Close, Line 2, Char 1\n");
  EXPECT_EQ(ErrorAfter("abc", 2, "EOF"), "Error: EOF, Line 1, Char 3\n");
  EXPECT_EQ(ErrorAfter("abc", 99, "EOF"), "");  // no error, nothing written
}

TEST(ScriptSource, OnlyTheFirstErrorIsKept) {
  LCharSrc reader(std::string_view("ab\ncd"));
  LScriptSource source(reader);
  uint8_t c;
  source.GetChar(c);
  source.Error("Stack");
  while (source.GetChar(c)) {
  }
  source.Error("Member");
  EXPECT_EQ(source.ErrorWord().View(), "Stack");
  EXPECT_EQ(source.ErrorLine(), 0u);
  EXPECT_EQ(source.ErrorColumn(), 1u);
}

TEST(ScriptSource, PushedBackByteComesAgainWithoutMovingThePosition) {
  LCharSrc reader(std::string_view("x\ny"));
  LScriptSource source(reader);
  source.UngetChar();  // nothing read yet: nothing to push back
  uint8_t c = 0;
  ASSERT_TRUE(source.GetChar(c));
  EXPECT_EQ(c, 'x');
  ASSERT_TRUE(source.GetChar(c));
  source.UngetChar();
  ASSERT_TRUE(source.GetChar(c));
  EXPECT_EQ(c, '\n');
  EXPECT_EQ(source.Line(), 1u);
  ASSERT_TRUE(source.GetChar(c));
  EXPECT_EQ(c, 'y');
  EXPECT_FALSE(source.GetChar(c));
}

}  // namespace

}  // namespace script_source_test
