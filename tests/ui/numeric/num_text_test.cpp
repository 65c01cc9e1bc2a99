#include "ui/numeric/num_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace num_text_test {

namespace {

// Sets a German locale (comma as the decimal mark) for one test, when the
// system has one, and restores the previous locale after.
class GermanLocale {
 public:
  GermanLocale() : m_previous(std::setlocale(LC_ALL, nullptr)) {
    m_set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~GermanLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
  bool IsSet() const noexcept { return m_set; }

 private:
  std::string m_previous;
  bool m_set = false;
};

TEST(NumText, ValuesAreWrittenAndReadWithAPointUnderACommaLocale) {
  const GermanLocale german;
  if (!german.IsSet()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(FormatNumValue(2.5, 1).View(), "2.5");
  EXPECT_EQ(FormatNumValue(-1234.5678, 2).View(), "-1234.57");
  EXPECT_EQ(FormatNumValue(100, 2).View(), "100.00");
  EXPECT_EQ(FormatNumValue(2.5, 0).View(), "2");  // printf's rounding: halves to even
  EXPECT_FLOAT_EQ(ParseNumValue("2.5"), 2.5f);
  EXPECT_FLOAT_EQ(ParseNumValue("2,5"), 2.0f);  // a comma ends the number
}

TEST(NumText, ReadingTakesTheNumberAtTheStart) {
  EXPECT_FLOAT_EQ(ParseNumValue(" +12.5x"), 12.5f);
  EXPECT_FLOAT_EQ(ParseNumValue("-.5"), -0.5f);
  EXPECT_FLOAT_EQ(ParseNumValue(""), 0.0f);
  EXPECT_FLOAT_EQ(ParseNumValue("-"), 0.0f);
  EXPECT_FLOAT_EQ(ParseNumValue("abc"), 0.0f);
}

TEST(NumText, TypedTextIsCutAtTheFirstCharacterThatBreaksTheNumber) {
  struct Case {
    const char* typed;
    bool decimals;
    const char* kept;
  };
  const Case kCases[] = {
      {"-1.2.3", true, "-1.2"}, {"1-2", false, "1"},     {"12.5", false, "12"},
      {"--3", false, "-"},      {".5.", true, ".5"},     {"7a8", true, "7"},
      {"", true, ""},           {"-0.25", true, "-0.25"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CutToNumber(c.typed, c.decimals), c.kept) << c.typed;
  }
  EXPECT_TRUE(IsNumChar('7', false));
  EXPECT_TRUE(IsNumChar('-', false));
  EXPECT_FALSE(IsNumChar('.', false));
  EXPECT_TRUE(IsNumChar('.', true));
  EXPECT_FALSE(IsNumChar(',', true));
  EXPECT_FALSE(IsNumChar('e', true));
}

TEST(NumText, EditWidthCountsSignDigitsPointAndDecimals) {
  struct Case {
    double min;
    double max;
    uint32_t precision;
    uint32_t chars;
  };
  const Case kCases[] = {
      {0, 100, 0, 3},     // at least 3
      {0, 65535, 0, 5},   // 1 + 4 further digits
      {-10, 255, 1, 6},   // sign + 1 decimal (3) + 2 further digits
      {0, 999.9, 1, 5},   // 3 + 2
      {-999, 5, 0, 4},    // sign + 1 + 2: the larger magnitude counts
      {0, 0, 0, 3},       // empty range
      {0, 1, 2, 4},       // "1.00"
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(EditWidthChars(c.min, c.max, c.precision), c.chars)
        << c.min << ".." << c.max << " p" << c.precision;
  }
  // Ranges that are not finite count no digits; huge precisions are cut.
  EXPECT_EQ(EditWidthChars(-INFINITY, INFINITY, 0), 3u);
  EXPECT_EQ(EditWidthChars(0, 1, UINT32_MAX), LNumText::kMaxDecimals + 2u);
}

}  // namespace

}  // namespace num_text_test
