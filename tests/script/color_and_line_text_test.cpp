/*
 * Checks how a number written in C notation becomes a colour, and how a character source is cut
 * into lines whatever line ends it mixes.
 */
#include "script/color_and_line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/char_src.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_and_line_text_test {

namespace {

TEST(ParseColorText, ReadsCPrefixes) {
  struct Case {
    const char* text;
    LRGB colour;
  };
  // The lowest byte is blue: 255 is 0x0000FF, so {0, 0, 255}. Text without a number, or null,
  // gives black.
  const Case cases[] = {
      {"0x00FF80", {0, 255, 128}},
      {"255", {0, 0, 255}},
      {"0377", {0, 0, 255}},  // octal
      {" 0x123456", {0x12, 0x34, 0x56}},
      {"0x1FF0000", {0xFF, 0, 0}},  // bits above 23 are dropped
      {"red", {0, 0, 0}},
      {nullptr, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(ParseColorText(c.text), c.colour);
  }
}

TEST(ReadTextLine, EachLineEndFormEndsOneLine) {
  // CR LF and LF CR each count as one end, but LF LF is two, hence the empty line before "five".
  LCharSrc reader(std::string_view("one\r\ntwo\n\rthree\rfour\n\nfive"));
  std::vector<std::string> lines;
  LStr line;
  while (ReadTextLine(reader, line)) lines.emplace_back(line.View());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "five"}));
  // The call that returns false also clears the line, which held "five" until then.
  EXPECT_TRUE(line.IsEmpty());
}

}  // namespace

}  // namespace color_and_line_text_test
