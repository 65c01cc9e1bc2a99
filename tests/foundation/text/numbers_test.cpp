/*
 * Checks the conversions between numbers and text against fixed tables, against printf and by
 * reading written numbers back. Writers are tested for rounding, trimming, padding and clamping;
 * readers for the value, the number of characters used and what happens past the range. Several
 * readers share a task but differ in their rules for signs, blanks and failure, so each has its
 * own table. The printf references are made under a temporary "C" locale, since the process locale
 * may use a decimal comma. Random tests use fixed seeds, so a failing value comes up again on the
 * next run.
 */
#include "foundation/text/numbers.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "foundation/text/char_src.h"
#include "foundation/text/text_stream.h"
#include "tests/support/text_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace numbers_test {

namespace {

// Runs printf-family calls under the "C" locale for reference texts.
class CLocaleScope {
 public:
  // uselocale switches the calling thread only and returns the locale it replaces, which is kept
  // for the destructor.
  CLocaleScope()
      : m_c(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))), m_old(uselocale(m_c)) {}
  ~CLocaleScope() {
    // The old locale must be back in place before m_c is freed, because a locale may not be freed
    // while a thread uses it.
    uselocale(m_old);
    freelocale(m_c);
  }

 private:
  // Must stay declared before m_old: members are initialised in declaration order, and the
  // initialiser of m_old uses m_c.
  locale_t m_c;
  locale_t m_old;
};

// The format must take an int precision through its star and then a double. The longest whole
// part, that of -DBL_MAX, has 309 digits; with sign, point and terminator that leaves room for 200
// decimals in the buffer, and snprintf cuts what doesn't fit.
std::string CPrintf(const char* format, int precision, double value) {
  CLocaleScope c_locale;
  char text[512];
  std::snprintf(text, sizeof(text), format, precision, value);
  return text;
}

TEST(Numbers, DecimalCommaLocaleDoesNotReachNumberTexts) {
  // The suite runs under a German locale; where it is installed, the process
  // locale's decimal mark is a comma and the module must ignore it.
  const std::string mark = std::localeconv()->decimal_point;
  // Only logged, not failed: the checks below hold under either mark, but they prove less when it
  // is a point.
  if (mark != ",") GTEST_LOG_(INFO) << "process decimal mark is '" << mark << "'";
  EXPECT_EQ(FormatFixed(2.5, 2).View(), "2.50");
  EXPECT_EQ(FormatNum(-1234.5, 3).View(), "-1234.5");
  EXPECT_EQ(FormatShortest(0.1).View(), "0.1");
  const LNumScan<double> point = ScanDouble("2.5");
  EXPECT_EQ(point.value, 2.5);
  EXPECT_EQ(point.length, 3u);
  const LNumScan<double> comma = ScanDouble("2,5");
  EXPECT_EQ(comma.value, 2.0);
  EXPECT_EQ(comma.length, 1u);
}

TEST(Numbers, NumToStrTrimsZerosThePointAndNegativeZero) {
  struct Case {
    int decimals;
    double value;
    const char* text;
  };
  // With one decimal -0.04 rounds to negative zero, and its sign goes too. A request for 20
  // decimals doesn't yield 20: 1e-16 becomes "0", while 1e-15 still shows at 15. The zeros in
  // "100" stay, as they stand before the point.
  const Case cases[] = {
      {3, 2.5, "2.5"},
      {2, 3.0, "3"},
      {1, -0.04, "0"},
      {0, -0.4, "0"},
      {2, -0.0, "0"},
      {2, 100.0, "100"},
      {4, 1.23456, "1.2346"},
      {20, 0.1, "0.1"},
      {15, 1e-15, "0.000000000000001"},
      {20, 1e-16, "0"},
      {-1, 1.5, "1.5"},
      {2, -2.5, "-2.5"},
      {0, 1e21, "1000000000000000000000"},
      {2, INFINITY, "inf"},
  };
  for (const Case& c : cases) {
    LStr text;
    NumToStr(text, c.decimals, c.value);
    EXPECT_EQ(text.View(), c.text) << c.value << " with " << c.decimals << " decimals";
  }
}

TEST(Numbers, FixedFormIsPrintfDigitForDigit) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> decimals(0, 20);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 5000; ++i) {
    // The shift leaves 52 random fraction bits and the OR sets the exponent field for 2^0. ldexp
    // then scales the value to anywhere from 2^-30 to just under 2^31, and odd rounds are
    // negative.
    const double mantissa =
        std::bit_cast<double>((random() >> 12) | 0x3FF0000000000000ull);  // [1, 2)
    const double value = std::ldexp(mantissa, exponent(random)) * (i % 2 ? -1 : 1);
    const int count = decimals(random);
    ASSERT_EQ(FormatFixed(value, count).View(), CPrintf("%.*f", count, value)) << value;
    LStr text;
    FixedToStr(text, count, value);
    // The minus flag only aligns left within a width; no width is given, so the text is the same
    // as without it.
    ASSERT_EQ(text.View(), CPrintf("%-.*f", count, value));
  }
  // Halfway cases round to even on the exact binary value, as printf does.
  for (double value : {0.5, 1.5, 2.5, 0.125, 0.375, 2.675, DBL_MAX, DBL_TRUE_MIN}) {
    // 0.5 gives "0", while 1.5 and 2.5 both give "2".
    EXPECT_EQ(FormatFixed(value, 0).View(), CPrintf("%.*f", 0, value));
    // 0.125 gives "0.12" and 0.375 gives "0.38", both exact halves. 2.675 is stored slightly below
    // its decimal form, so it gives "2.67".
    EXPECT_EQ(FormatFixed(value, 2).View(), CPrintf("%.*f", 2, value));
  }
  EXPECT_EQ(FormatFixed(1.0 / 3, -5).View(), "0.333333");  // a negative precision means 6
  // The count is clamped, not refused; the 2 stands for the "1." before the decimals.
  EXPECT_EQ(FormatFixed(1.0, 1000).Length(), 2u + LNumText::kMaxDecimals);
  EXPECT_EQ(FormatFixed(-DBL_MAX, LNumText::kMaxDecimals).View(),
            CPrintf("%.*f", LNumText::kMaxDecimals, -DBL_MAX));
}

TEST(Numbers, ShortestFormReadsBackExactly) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    const double value = std::bit_cast<double>(random());
    // Random bits also form infinities and NaNs. A NaN's payload need not survive as text, so the
    // bit comparison below would not be fair to it.
    if (!std::isfinite(value)) continue;
    const LNumText text = FormatShortest(value);
    const LNumScan<double> scan = ScanDouble(text);
    // Bits are compared because == would accept 0.0 for -0.0.
    ASSERT_EQ(std::bit_cast<uint64_t>(scan.value), std::bit_cast<uint64_t>(value)) << text.CStr();
    ASSERT_EQ(scan.length, text.Length());
  }
  EXPECT_EQ(FormatShortest(0.3).View(), "0.3");
  EXPECT_EQ(FormatShortest(-0.0).View(), "-0");
  EXPECT_EQ(FormatShortest(1e100).View(), "1e+100");
}

TEST(Numbers, IntegerAndHexForms) {
  // The expected texts hold where long has 64 bits.
  EXPECT_EQ(FormatLong(LONG_MIN).View(), "-9223372036854775808");
  EXPECT_EQ(FormatULong(ULONG_MAX).View(), "18446744073709551615");
  LStr text;
  LongToStr(text, -42);
  EXPECT_EQ(text.View(), "-42");
  ULongToStr(text, 42);
  EXPECT_EQ(text.View(), "42");
  LInlineTextStream stream;
  LongToText(7, stream);
  // The stream appends, so "7" and "0xbeef" run together.
  WriteHex(stream, 0xBEEF, true, false, 0);
  EXPECT_EQ(stream.View(), "70xbeef");

  struct Case {
    unsigned long value;
    bool prefix;
    bool upper;
    int digits;
    const char* text;
  };
  // The digit count is a minimum that leaves the prefix out: 0x2A at 4 becomes "0x002A", and
  // 0xABCDE at 2 keeps all five digits. A negative count pads nothing, and the x stays small even
  // with capital digits.
  const Case cases[] = {
      {0x2A, true, true, 4, "0x002A"},
      {0x2A, false, false, 0, "2a"},
      {0, false, false, 0, "0"},
      {0, false, true, 3, "000"},
      {0xABC, false, true, -2, "ABC"},
      {0xABCDE, false, false, 2, "abcde"},
      {ULONG_MAX, true, true, 0, "0xFFFFFFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    HexToStr(text, c.value, c.prefix, c.upper, c.digits);
    EXPECT_EQ(text.View(), c.text) << c.value;
  }
  // Padding stops at 64 digits, however many are asked for.
  EXPECT_EQ(FormatHex(1, false, false, 1000).Length(), 64u);
}

TEST(Numbers, ScanKeepsStrtolRules) {
  struct Case {
    const char* text;
    int base;
    long value;
    size_t length;
    bool out_of_range;
  };
  // The length counts leading blanks and the sign; zero means no number was found. "0xg" yields
  // the 0 alone, as no hex digit follows the x. "zz" is 35 * 36 + 35 = 1295. LONG_MIN itself is in
  // range, while longer digit runs are consumed whole and saturate.
  const Case cases[] = {
      {" 12", 10, 12, 3, false},
      {"\t\n+5", 10, 5, 4, false},
      {"-12x", 10, -12, 3, false},
      {"+", 10, 0, 0, false},
      {"x", 10, 0, 0, false},
      {"", 10, 0, 0, false},
      {"- 5", 10, 0, 0, false},
      {"0x1f", 0, 31, 4, false},
      {"-0x1F", 16, -31, 5, false},
      {"012", 0, 10, 3, false},
      {"0xg", 16, 0, 1, false},
      {"zz", 36, 1295, 2, false},
      {"9223372036854775807", 10, LONG_MAX, 19, false},
      {"99999999999999999999", 10, LONG_MAX, 20, true},
      {"-9223372036854775808", 10, LONG_MIN, 20, false},
      {"-99999999999999999999", 10, LONG_MIN, 21, true},
      {"12", 1, 0, 0, false},  // not a base: no number
  };
  for (const Case& c : cases) {
    const LNumScan<long> scan = ScanLong(c.text, c.base);
    EXPECT_EQ(scan.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(scan.length, c.length) << '"' << c.text << '"';
    EXPECT_EQ(scan.out_of_range, c.out_of_range) << '"' << c.text << '"';
  }
  EXPECT_EQ(ScanULong("-1").value, ULONG_MAX);  // strtoul negates in the unsigned type
  // This is 2^64, one more than ULONG_MAX, so it saturates instead of wrapping to 0.
  EXPECT_EQ(ScanULong(" 18446744073709551616").value, ULONG_MAX);
  EXPECT_TRUE(ScanULong("18446744073709551616").out_of_range);
}

TEST(Numbers, ScanReadsOnlyInsideTheView) {
  // More digits lie in memory right behind the view, so reading past its end would show up as a
  // larger number.
  const std::string_view digits("123456", 3);
  EXPECT_EQ(ScanLong(digits).value, 123);
  EXPECT_EQ(ScanLong(digits).length, 3u);
  EXPECT_EQ(ScanDouble(std::string_view("2.5e10", 4)).value, 2.5);  // "2.5e" takes "2.5"
  EXPECT_EQ(ScanDouble(std::string_view("2.5e10", 4)).length, 3u);
  // A digit run longer than any stack copy still reads whole.
  const std::string long_run = "1" + std::string(400, '0') + ";";
  // The text stands for 1e400, above the largest double, so it becomes infinity. All 401 digits
  // still count as read and only the semicolon is left.
  const LNumScan<double> huge = ScanDouble(long_run);
  EXPECT_TRUE(std::isinf(huge.value));
  EXPECT_TRUE(huge.out_of_range);
  EXPECT_EQ(huge.length, 401u);
  const std::string exact = "  1" + std::string(200, '0') + " rest";
  EXPECT_EQ(ScanDouble(exact).value, 1e200);
  // Two blanks, the 1 and 200 zeros make 203.
  EXPECT_EQ(ScanDouble(exact).length, 203u);
}

TEST(Numbers, ScanDoubleKeepsStrtodRules) {
  struct Case {
    const char* text;
    double value;
    size_t length;
  };
  // An exponent without digits is given back, so "1e+" uses one character. "0x1p4" is 1 * 2^4 =
  // 16. A sign or point alone is no number and has length 0.
  const Case cases[] = {
      {" 2.5e3x", 2500.0, 6},
      {"+.5", 0.5, 3},
      {"-1.", -1.0, 3},
      {"1e", 1.0, 1},
      {"1e+", 1.0, 1},
      {"0x1p4", 16.0, 5},
      {"-", 0.0, 0},
      {".", 0.0, 0},
      {"1,5", 1.0, 1},
      {"INF", INFINITY, 3},
      {"-infinity", -INFINITY, 9},
  };
  for (const Case& c : cases) {
    const LNumScan<double> scan = ScanDouble(c.text);
    EXPECT_EQ(scan.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(scan.length, c.length) << '"' << c.text << '"';
  }
  // Kept out of the table because a NaN is unequal even to itself.
  EXPECT_TRUE(std::isnan(ScanDouble("nan(1_a)").value));
  EXPECT_EQ(ScanDouble("nan(1_a)").length, 8u);
  // Too small counts as out of range as well as too large.
  EXPECT_TRUE(ScanDouble("1e-400").out_of_range);
}

TEST(Numbers, CTextReadersTreatNullAsZeroAndReportTheEnd) {
  EXPECT_EQ(TextToLong(nullptr), 0);
  EXPECT_EQ(TextToULong(nullptr), 0u);
  EXPECT_EQ(TextToDouble(nullptr), 0.0);
  const char* text = "  -42x";
  const char* end = nullptr;
  EXPECT_EQ(TextToLong(text, 10, &end), -42);
  // Two blanks, the sign and two digits.
  EXPECT_EQ(end, text + 5);
  EXPECT_EQ(TextToULong("ff", 16), 255u);
  EXPECT_EQ(TextToULong("0x10", 0), 16u);
  const char* none = "abc";
  EXPECT_EQ(TextToDouble(none, &end), 0.0);
  // With no number the end goes back to the start of the text, before any blanks or signs.
  EXPECT_EQ(end, none);
  EXPECT_EQ(TextToDouble("3.25;"), 3.25);
}

TEST(Numbers, FormatTextExpandsNumberedArguments) {
  struct Case {
    const char* text_template;
    const char* expanded;
  };
  // Numbers count from zero. A number without an argument, such as %7 with two given, expands to
  // nothing, and so do an unknown letter and a lone percent sign at the end.
  const Case cases[] = {
      {"%0 of %1 (%%) %7", "a of b (%) "},
      {"100%", "100"},
      {"%x%1", "b"},
      {"%%%0%%", "%a%"},
      {"%1%0", "ba"},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    // The old text shows that the result replaces it, even when the template is empty or null.
    LStr out("stale");
    FormatText(out, c.text_template, {"a", "b"});
    EXPECT_EQ(out.View(), c.expanded) << (c.text_template ? c.text_template : "(null)");
  }
  const LStr list[] = {LStr("one"), LStr(std::string(100, 'x'))};
  LStr out;
  FormatTextList(out, "%0-%1", list);
  EXPECT_EQ(out.View(), "one-" + std::string(100, 'x'));
  FormatText(out, "%0", {});
  EXPECT_EQ(out.View(), "");
}

TEST(NumberText, ReadersWritersAndParseLong) {
  EXPECT_EQ(StrToLong(" +42z"), 42);
  EXPECT_EQ(StrToLong(nullptr), 0);
  EXPECT_EQ(HexStrToULong("ff"), 255u);
  EXPECT_EQ(StrToULongAuto("0x10"), 16u);
  EXPECT_EQ(StrToULongAuto("010"), 8u);
  EXPECT_DOUBLE_EQ(StrToDouble("2.5"), 2.5);  // under a decimal-comma locale too
  EXPECT_EQ(HexDigitValue('7'), 7u);
  EXPECT_EQ(HexDigitValue('b'), 11u);
  EXPECT_EQ(HexDigitValue('F'), 15u);
  EXPECT_EQ(HexDigitValue('G'), 0u);
  std::string hex_digits;  // every byte value, the high ones included
  for (int c = 0; c < 256; ++c)
    if (IsHexDigit(static_cast<char>(c))) hex_digits.push_back(static_cast<char>(c));
  EXPECT_EQ(hex_digits, "0123456789ABCDEFabcdef");

  char buffer[80] = {};
  char* cursor = buffer;
  // Each writer moves the cursor past its output and the next one goes on from there. The result
  // is read as the range from buffer to cursor, so no terminator is needed.
  WriteDecimal(cursor, -1234);
  *cursor++ = '|';
  WriteDecimal(cursor, INT64_MIN);
  *cursor++ = '|';
  WriteHexDigits(cursor, 0x2A, 4, true);
  *cursor++ = '|';
  WriteHexDigits(cursor, 0x2A, 0, false);
  *cursor++ = '|';
  // Here the count is exact, not a minimum as in HexToStr: one digit of 0x2A is its lowest, "a". A
  // count of 0 writes as many digits as needed, and at least one.
  WriteHexDigits(cursor, 0x2A, 1, false);
  *cursor++ = '|';
  WriteHexDigits(cursor, 0, 0, false);
  EXPECT_EQ(std::string(buffer, cursor), "-1234|-9223372036854775808|002A|2a|a|0");

  struct Case {
    const char* text;
    bool ok;
    int64_t value;
    size_t stop;  // cursor offset afterwards
  };
  // On failure the cursor may still move: it stays behind skipped blanks, but a lone sign is given
  // back. Overflow is a success that saturates and passes all the digits.
  const Case cases[] = {
      {"  -42x", true, -42, 5},
      {"\t+7", true, 7, 3},
      {"  x", false, 0, 2},
      {"  ", false, 0, 2},
      {"-", false, 0, 0},
      {"99999999999999999999999", true, INT64_MAX, 23},
      {"-99999999999999999999999", true, INT64_MIN, 24},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    int64_t value = 0;
    EXPECT_EQ(ParseLong(p, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(static_cast<size_t>(p - c.text), c.stop) << c.text;
  }
}

TEST(NumberText, NormalizeTidiesOnlyWhenAsked) {
  struct Case {
    const char* text;
    bool tidy;
    const char* result;
  };
  // Reading stops at the first character that doesn't fit, such as a second point; a minus sign
  // never fits. Without tidying, leading blanks still go, but "007." keeps its zeros and its
  // point.
  const Case cases[] = {
      {"007", true, "7"},       {"1.500", true, "1.5"},   {"2.000", true, "2"},
      {".5", true, "0.5"},      {"0.0", true, "0"},       {"3.05", true, "3.05"},
      {"  10.50x", true, "10.5"}, {"0.050", true, "0.05"}, {"1.2.3", true, "1.2"},
      {".", true, "0"},         {"abc", true, ""},        {"100", true, "100"},
      {"1.500", false, "1.500"}, {" 007.", false, "007."}, {"-5", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeNumberText(c.text, c.tidy).View(), c.result) << c.text << " tidy " << c.tidy;
  }
}

TEST(TextRead, ReadIntTakesSignsDigitsAndPutsBackTheRest) {
  struct Case {
    const char* text;
    bool found;
    long value;
    const char* rest;
  };
  // Signs may repeat and don't cancel out: "--3" is -3 and "+-+5" is -5. Signs are not put back on
  // failure, so "-x" leaves just "x".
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
    // Starts at a value no row expects, which shows that a failed read sets it to 0.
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
  // The limits are those of the target type: 2147483648 fits a long but becomes INT32_MAX here.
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

TEST(TextRead, NumberTextTakesSignsFirstAndOnePoint) {
  struct Case {
    const char* text;
    bool found;
    const char* number;
    const char* rest;
  };
  // Unlike ReadInt, this skips blanks and tabs but not a newline. The signs are copied as they
  // stand, a sign after a digit ends the number, and an exponent is left unread. A lone point
  // counts as found, so true doesn't promise a digit.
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

}  // namespace

}  // namespace numbers_test
