/*
 * Pins down how the comparison functions order and equate texts. Each table test walks its rows in
 * one loop, calls the function under test and prints the pair that failed. The Str functions and
 * the natural order are tried on byte-wise and ASCII-folded rules, TextCompare and its relatives
 * on accents, case and composed or decomposed letters. Where a table holds a null pointer it
 * counts as empty text, and the message code swaps it for a printable word.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/text/char_src.h"
#include "foundation/text/str_compare.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace str_compare_test {

namespace {

// Reduces a comparison result to -1, 0 or 1, so the table fixes only the sign of what
// StrComparePrefix returns, not its size.
int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

TEST(StrCompare, PrefixComparisonFollowsItsLengthRules) {
  struct Case {
    const char* text;
    const char* prefix;
    int sign;
  };
  // Only as many bytes as the prefix has are compared, so abc against ab gives 0. An empty prefix
  // is the exception: it equals only an empty text, and abc against it gives 1.
  const Case cases[] = {
      {"abc", "", 1},   {"", "", 0},       {nullptr, nullptr, 0}, {"", "a", -1},
      {"abc", "ab", 0}, {"abc", "ac", -1}, {"abc", "abc", 0},     {"ab", "abc", -1},
      {"b", "abc", 1},  {"abd", "abc", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(StrComparePrefix(c.text, c.prefix)), c.sign)
        << (c.text ? c.text : "(null)") << " / " << (c.prefix ? c.prefix : "(null)");
  }
}

TEST(StrCompare, NoCaseEqualityIsByteWiseAfterUpperCasingAscii) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // The bracket and the brace are 0x5B and 0x7B, 0x20 apart just like A and a, so folding by that
  // bit alone would wrongly equate them.
  const Case cases[] = {
      {"Show", "sHOW", true},
      {"", "", true},
      {nullptr, "", true},
      {"a", "", false},
      {"", "a", false},
      {"ab", "abc", false},
      {"a_b", "A_B", true},
      {"[", "{", false},
      {"\xC3\xA9", "\xC3\x89", false},  // é and É differ in their bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrEqualNoCase(c.a, c.b), c.equal) << (c.a ? c.a : "(null)") << " / " << c.b;
    // A string_view must not be built from a null pointer, hence the empty text in its place.
    // Column b holds no null in this table.
    LCharSrc a{std::string_view(c.a ? c.a : "")};
    LCharSrc b{std::string_view(c.b)};
    EXPECT_EQ(StrEqualNoCaseSrc(a, b), c.equal) << (c.a ? c.a : "(null)") << " / " << c.b;
  }
}

TEST(StrCompare, NaturalOrderComparesDigitRunsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool less_equal;
  };
  // The result means less or equal, so identical texts give true. A digit run counts as one
  // number, which puts x2y before x10y although '2' is above '1' as a byte.
  const Case cases[] = {
      {"item9", "item10", true},
      {"Item10", "item9", false},
      {"item10", "item10", true},
      {"ITEM", "item", true},
      {"", "a", true},
      {"a", "", false},
      {nullptr, nullptr, true},
      {"x2y", "x10y", true},
      {"x10y", "x2y", false},
      {"ch12", "ch13", true},
      {"ch13", "ch12", false},
      {"abc", "ABD", true},
      {"b", "a", false},
      {"a1", "a", false},
      {"v1.9", "v1.10", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextLessEqualNatural(c.a, c.b), c.less_equal)
        << (c.a ? c.a : "(null)") << " <= " << (c.b ? c.b : "(null)");
  }
  std::vector<std::string> names = {"Dimmer 10", "dimmer 2", "Dimmer 1", "Scan 3", "dimmer 20"};
  // std::sort needs a strict order, and a less-or-equal test would return true for equal names.
  // Swapping the arguments and negating gives "x is less than y": for dimmer 2 and Dimmer 10, "10
  // <= 2" is false, so dimmer 2 goes first.
  std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
    return !TextLessEqualNatural(y.c_str(), x.c_str());
  });
  EXPECT_EQ(names,
            (std::vector<std::string>{"Dimmer 1", "dimmer 2", "Dimmer 10", "dimmer 20", "Scan 3"}));
}

// Letters decide first, so the capital in Banana does not move it before apple. Among equal
// letters the earliest accent difference counts: coté precedes côte because its o is plain.
TEST(TextCompare, LettersFirstThenAccentsThenCase) {
  // Each text sorts strictly before the next one.
  const char* const ordered[] = {
      "a",
      "A",
      "apple",
      "Banana",
      "cote",
      "cot\xC3\xA9" /* coté */,
      "c\xC3\xB4te" /* côte */,
      "c\xC3\xB4t\xC3\xA9" /* côté */,
      "Zebra",
  };
  // Only neighbours are compared, but in both directions, so a result that ignores the argument
  // order fails.
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_LT(TextCompare(ordered[i], ordered[i + 1]), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(TextCompare(ordered[i + 1], ordered[i]), 0) << ordered[i + 1] << " > " << ordered[i];
  }
  EXPECT_EQ(TextCompare("", nullptr), 0);
  EXPECT_EQ(TextCompare("Same", "Same"), 0);
  // A precomposed letter and its decomposed form are the same text, and so
  // are two orders of marks of different classes.
  EXPECT_EQ(TextCompare("caf\xC3\xA9", "cafe\xCC\x81"), 0);
  // The acute accent and the dot below have different combining classes, so canonical ordering
  // brings both spellings to the same sequence.
  EXPECT_EQ(TextCompare("e\xCC\x81\xCC\xA3", "e\xCC\xA3\xCC\x81"), 0);
}

TEST(TextCompare, EqualNoCaseIgnoresCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // The literals are split after the escapes because c and C are hex digits and would otherwise be
  // read as part of the escape.
  const Case cases[] = {
      {"Dimmer", "DIMMER", true},
      {"\xC3\x89"
       "cole",
       "\xC3\xA9"
       "COLE",
       true},  // École / éCOLE
      {"E\xCC\x81"
       "cole",
       "\xC3\xA9"
       "cole",
       true},  // decomposed É / é
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1",
       true},                                                          // ΣΟΦΙΑ
      {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80", true},  // МИР / мир
      {"e", "\xC3\xA9", false},                                        // accents count
      {"a-b", "ab", false},                                            // punctuation counts
      {"", nullptr, true},
      {"a", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextEqualNoCase(c.a, c.b), c.equal) << c.a << " / " << (c.b ? c.b : "(null)");
  }
}

TEST(TextCompare, PrefixNoCaseComparesThePrefixLengthOfBytes) {
  struct Case {
    const char* text;
    const char* prefix;
    bool match;
  };
  // As with StrComparePrefix, an empty prefix matches only an empty text. É and é both take two
  // bytes in UTF-8, so cutting the text at the prefix's byte length keeps the letter whole.
  const Case cases[] = {
      {"Hello", "HE", true},
      {"", "", true},
      {"abc", "", false},
      {"", "a", false},
      {"ab", "abc", false},
      {"abc", "abc", true},
      {"\xC3\x89"
       "cole",
       "\xC3\xA9", true},  // É... starts with é
      {"Hello", "hex", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextHasPrefixNoCase(c.text, c.prefix), c.match) << c.text << " / " << c.prefix;
  }
}

}  // namespace

}  // namespace str_compare_test
