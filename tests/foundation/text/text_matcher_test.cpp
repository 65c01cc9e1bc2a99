/*
 * Checks the byte-fed LKmpMatcher, which keeps its progress between Feed calls, and CTextMatcher,
 * which takes a pattern and then searches whole texts.
 */
#include "foundation/text/text_matcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_matcher_test {

namespace {

TEST(Matcher, KmpStaysCompleteUntilReset) {
  LKmpMatcher matcher("aab");
  EXPECT_FALSE(matcher.Feed('a'));
  EXPECT_FALSE(matcher.Feed('a'));
  EXPECT_FALSE(matcher.Feed('a'));
  EXPECT_TRUE(matcher.Feed('b'));
  EXPECT_TRUE(matcher.Feed('x'));
  matcher.Reset();
  EXPECT_FALSE(matcher.Feed('x'));

  LKmpMatcher abab("abab");
  bool found = false;
  // The pattern appears only in the last four bytes, so the final Feed decides the result. The
  // cast keeps bytes above 0x7F from turning negative where char is signed.
  for (const char c : std::string_view("abaabab")) found = abab.Feed(static_cast<uint8_t>(c));
  EXPECT_TRUE(found);

  LKmpMatcher empty("");
  EXPECT_TRUE(empty.IsComplete());
  EXPECT_TRUE(empty.Feed('q'));
}

TEST(Matcher, TextMatcherIgnoresCaseAndBlanksOnBothSides) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"LED", "Led par", true},
      {"LED", "L E\tD", true},
      {"Front Wash", "front   wash", true},
      {"front   wash", "FrontWash SR", true},
      {"Wash", "Was h", true},
      {"spot", "Front Wash", false},
      {"", "anything", true},
      {" ", "", true},
  };
  // One matcher serves all rows, so SetPattern must fully replace the pattern before it.
  CTextMatcher matcher;
  for (const Case& c : cases) {
    matcher.SetPattern(c.pattern);
    EXPECT_EQ(matcher.Matches(c.text), c.matches) << c.pattern << " in " << c.text;
  }
}

}  // namespace

}  // namespace text_matcher_test
