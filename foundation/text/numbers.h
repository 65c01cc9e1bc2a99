// The one number module: every number written to or read from text (files,
// preferences, packets, numeric fields) goes through here, so that no text
// depends on the process locale (a German desktop makes printf write "2,5").
// Writing keeps the C library's forms ("%ld", "%lu", "%-.*f", "%.*lX") and
// produces them with std::to_chars; fixed notation with a precision gives the
// same digits as printf. Reading keeps strtol/strtoul/strtod behaviour
// (leading white space, a '+' or '-' sign, the longest valid prefix,
// clamping on overflow) by calling them with a "C" locale_t.
// Also here: the template expander with numbered placeholders.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "foundation/text/lstr.h"

class LTextWriter;

// A number's text in a fixed buffer, NUL-terminated; never allocates.
class LNumText {
 public:
  // Room for the longest fixed-notation double (309 integer digits, a sign
  // and a point) with kMaxDecimals decimals, and its NUL.
  static constexpr int kMaxDecimals = 100;
  static constexpr size_t kCapacity = 416;

  const char* CStr() const noexcept { return m_text; }
  std::string_view View() const noexcept { return {m_text, m_length}; }
  size_t Length() const noexcept { return m_length; }
  operator std::string_view() const noexcept { return View(); }  // NOLINT: a text

 private:
  friend struct LNumTextAccess;
  char m_text[kCapacity] = {};
  size_t m_length = 0;
};

// ---- Writing ---------------------------------------------------------------

// "%ld" and "%lu".
LNumText FormatLong(long value);
LNumText FormatULong(unsigned long value);
// "%-.*f": fixed notation with `decimals` decimals (a negative count means 6,
// as printf takes a negative precision; more than kMaxDecimals are cut to it).
LNumText FormatFixed(double value, int decimals);
// The NumToStr form: "%-.*f" with at most 15 decimals, then trailing zeros
// after the point are removed, and the point too when no decimals remain;
// "-0" becomes "0".
LNumText FormatNum(double value, int decimals);
// The shortest text that reads back as exactly the same double ("0.1",
// "1e+100", "-0"); for values whose customary form would lose precision.
LNumText FormatShortest(double value);
// Hexadecimal: "0x" when `prefix` is set, then the digits in upper or lower
// case, zero-padded to at least `digits` digits when digits > 0 (padding
// wider than 64 digits is cut to 64).
LNumText FormatHex(unsigned long value, bool prefix, bool upper, int digits);

// The same forms written to a text writer or into a string.
void LongToText(long value, LTextWriter& out);
void LongToStr(LStr& out, long value);
void ULongToStr(LStr& out, unsigned long value);
void WriteHex(LTextWriter& out, unsigned long value, bool prefix, bool upper, int digits);
void HexToStr(LStr& out, unsigned long value, bool prefix, bool upper, int digits);
void FixedToStr(LStr& out, int decimals, double value);
void NumToStr(LStr& out, int decimals, double value);

// ---- Reading ---------------------------------------------------------------

template <typename T>
struct LNumScan {
  T value{};
  size_t length = 0;          // bytes taken, leading white space included; 0: no number
  bool out_of_range = false;  // the value was clamped (or a double underflowed)
};

// strtol/strtoul/strtod on the text of a view: the view need not be
// NUL-terminated, and reading stops at its end. `base` as for strtol (0
// accepts "0x" hexadecimal and leading-0 octal). ScanDouble also reads
// hexadecimal floats, "inf" and "nan" as strtod does.
LNumScan<long> ScanLong(std::string_view text, int base = 10);
LNumScan<unsigned long> ScanULong(std::string_view text, int base = 10);
LNumScan<double> ScanDouble(std::string_view text);

// The value of a C text, as strtol/strtoul/strtod give it; a null text, or
// a base strtol refuses, gives 0. `end`, when given, receives the position after the number (the
// text itself when there is none).
long TextToLong(const char* text, int base = 10, const char** end = nullptr);
unsigned long TextToULong(const char* text, int base = 10, const char** end = nullptr);
double TextToDouble(const char* text, const char** end = nullptr);

// ---- Templates ---------------------------------------------------------------

// Expands a template: "%%" gives '%'; '%' and a digit d gives argument d
// when d < the argument count; '%' and anything else gives nothing (both
// characters are dropped); a '%' that ends the template ends the expansion.
// A null template gives the empty string.
void FormatText(LStr& out, const char* text_template, std::span<const std::string_view> args);
void FormatText(LStr& out, const char* text_template, std::initializer_list<std::string_view> args);
void FormatTextList(LStr& out, const char* text_template, std::span<const LStr> args);
