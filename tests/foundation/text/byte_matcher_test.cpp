#include "foundation/text/byte_matcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace byte_matcher_test {

namespace {

TEST(ByteMatcher, AnswersEachByteAndReportsTheLastMatch) {
  constexpr uint32_t P = LByteMatcher::kPartial;
  constexpr uint32_t I = LByteMatcher::kIdle;
  constexpr uint32_t C = LByteMatcher::kComplete;
  constexpr uint32_t B = LByteMatcher::kBrokeOff;
  struct Case {
    std::vector<std::string_view> patterns;
    std::string_view fed;
    std::vector<uint32_t> answers;
    LByteMatcher::Match last;
  };
  const Case cases[] = {
      // The shorter pattern had matched when the longer one broke off.
      {{"AB", "ABCD"}, "ABCX", {P, P, P, 0}, {0, 2}},
      {{"AB", "ABCD"}, "ABCD", {P, P, P, C}, {1, 4}},
      {{"AB", "ABCD"}, "ABX", {P, P, 0}, {0, 2}},
      {{"AB", "ABCD"}, "AX", {P, B}, {1, 1}},
      // Idle bytes, then a match starting afresh after a complete one.
      {{"AB"}, "xAByAB", {I, P, C, I, P, C}, {0, 2}},
      // The longest complete pattern wins; the first in table order among equals.
      {{"A", "AB", "AB", "ABCD"}, "ABCX", {P, P, P, 1}, {1, 2}},
      {{"A", "ABC"}, "ABX", {P, P, 0}, {0, 1}},
      // A pattern's end never matches a fed NUL.
      {{"AB"}, std::string_view("A\0", 2), {P, B}, {0, 1}},
      {{""}, std::string_view("\0", 1), {I}, {0, 0}},
      {{}, "AB", {I, I}, {0, 0}},
  };
  for (const Case& c : cases) {
    LByteMatcher matcher(c.patterns);
    std::vector<uint32_t> answers;
    for (char byte : c.fed) answers.push_back(matcher.Feed(static_cast<uint8_t>(byte)));
    EXPECT_EQ(answers, c.answers) << c.fed;
    EXPECT_EQ(matcher.GetMatch().index, c.last.index) << c.fed;
    EXPECT_EQ(matcher.GetMatch().length, c.last.length) << c.fed;
  }
}

}  // namespace

}  // namespace byte_matcher_test
