// The one number module: every number written to or read from text (files,
// preferences, packets, numeric fields) goes through here, so that no text
// depends on the process locale (a German desktop makes printf write "2,5").
// Writing keeps the C library's forms ("%ld", "%lu", "%-.*f", "%.*lX") and
// produces them with std::to_chars; fixed notation with a precision gives the
// same digits as printf. Reading keeps strtol/strtoul/strtod behaviour
// (leading white space, a '+' or '-' sign, the longest valid prefix,
// clamping on overflow) by calling them with a "C" locale_t. The integer
// readers of character sources take signs and decimal digits themselves and
// saturate on overflow; the number-text readers copy or tidy a number's
// characters without converting them.
// Also here: the template expander with numbered placeholders.
// Any thread; a character source is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/text/lstr.h"

class LCharSrc;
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

// Writes "-" for a negative value, then the decimal digits, and moves the
// cursor past them; no NUL is written. Room for 20 bytes is the caller's.
void WriteDecimal(char*& cursor, int64_t value) noexcept;
// Hexadecimal digits: minimum 0 writes as many as the value needs, 1 only the
// lowest digit, n >= 2 at least n digits padded with '0' (at most 64 in all).
// Digits above 9 in upper or lower case. No NUL is written.
void WriteHexDigits(char*& cursor, uint64_t value, int minimum_digits, bool upper) noexcept;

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

// strtol / strtoul / strtod behaviour through the readers above; a null
// text gives 0. StrToULongAuto takes "0x" as hexadecimal and a leading 0 as
// octal.
long StrToLong(const char* text);
unsigned long StrToULong(const char* text);
unsigned long HexStrToULong(const char* text);
unsigned long StrToULongAuto(const char* text);
double StrToDouble(const char* text);

// '0'-'9' give 0-9; any other character c gives (c + 9) & 15, so 'A'-'F'
// and 'a'-'f' give 10-15 (other characters are not refused).
constexpr uint32_t HexDigitValue(char c) noexcept {
  return c >= '0' && c <= '9' ? static_cast<uint32_t>(c - '0')
                              : (static_cast<uint32_t>(static_cast<uint8_t>(c)) + 9) & 15u;
}

// True for '0'-'9', 'A'-'F' and 'a'-'f': the characters HexDigitValue reads
// as a digit of their own.
constexpr bool IsHexDigit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Skips bytes 1 to 32, takes one '-' or '+', needs at least one digit and
// reads every digit, leaving the cursor after them. A value past the range
// of int64_t saturates to its largest or smallest value. False, with the
// cursor after the skipped bytes, when no digit follows (the end of the text
// included).
bool ParseLong(const char*& cursor, int64_t& value) noexcept;

// Decimal digits only, one to nine of them (so the value fits an int32_t):
// true with their value, else false and `value` untouched.
bool ParseDigits(std::string_view text, int32_t& value);

// ---- Reading from a character source -------------------------------------

// After skipping white space (line ends included): any number of '+' and '-'
// signs (one '-' makes the value negative), then decimal digits. True when
// at least one digit followed the signs; value is then the signed number,
// saturated to the type's range (a digit run too long for the type gives its
// largest or smallest value), else 0. The first character not taken is put
// back.
bool ReadInt(LCharSrc& src, long& value);
bool ReadInt(LCharSrc& src, int32_t& value);
// As ReadInt, but skips only blanks, so it never reads past a line end.
bool ReadIntInLine(LCharSrc& src, long& value);
bool ReadIntInLine(LCharSrc& src, int32_t& value);

// ---- Number texts ----------------------------------------------------------

// After skipping blanks, copies a number's text: signs before the first digit
// or '.', then digits and at most one '.'. True when anything was copied;
// the first character not taken is put back.
bool ReadNumberText(LCharSrc& src, LTextWriter& out);

// Reads a decimal number text after leading blanks: digits and one '.'.
// Without `tidy` the taken characters are copied; with it leading zeros,
// trailing zeros of the fraction and a bare point are dropped ("007" -> "7",
// "1.500" -> "1.5", ".5" -> "0.5", "0.0" -> "0").
LStr NormalizeNumberText(std::string_view text, bool tidy);

// A number text for an entry placed into a list kept in number order (scene
// and cue numbers): `before` and `after` are the values of the nearest
// numbered entries before and at the place (none when missing: lo 0, hi
// lo + 2; swapped when out of order). `proposal` is kept when its value lies
// strictly between them; otherwise the gap is halved, each candidate
// (lo + gap with as many decimals as the gap's size needs, trimmed as
// FormatNum does) tried against `in_use`, until the gap falls to 1e-13, when
// the result is empty.
LStr ProposeNumberBetween(std::optional<double> before, std::optional<double> after,
                          std::string_view proposal,
                          const std::function<bool(std::string_view)>& in_use);

// ---- Templates ---------------------------------------------------------------

// Expands a template: "%%" gives '%'; '%' and a digit d gives argument d
// when d < the argument count; '%' and anything else gives nothing (both
// characters are dropped); a '%' that ends the template ends the expansion.
// A null template gives the empty string.
void FormatText(LStr& out, const char* text_template, std::span<const std::string_view> args);
void FormatText(LStr& out, const char* text_template, std::initializer_list<std::string_view> args);
void FormatTextList(LStr& out, const char* text_template, std::span<const LStr> args);
