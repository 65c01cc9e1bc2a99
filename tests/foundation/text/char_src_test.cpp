#include "foundation/text/char_src.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace char_src_test {

namespace {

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

}  // namespace

}  // namespace char_src_test
