/*
 * Numbers become text through std::to_chars into a fixed LNumText, and are read back by the strtol
 * family under a "C" locale, the one object kept between calls. The string and writer variants
 * wrap the LNumText formatters and differ in where the text goes. Views are read through ScanView,
 * which makes a NUL-terminated copy, and C texts through ConvertCText, which works in place.
 * Readers of a character source take one character at a time and put back the first that does not
 * fit. The template expander at the end converts no numbers; it inserts texts that are already
 * formatted.
 */
#include "foundation/text/numbers.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/text/char_src.h"
#include "foundation/text/text_read.h"
#include "foundation/text/text_stream.h"

// The friend through which the helpers here fill LNumText's private buffer. `length` must stay
// below kCapacity, because SetLength writes the NUL at that index.
struct LNumTextAccess {
  static char* Buffer(LNumText& text) { return text.m_text; }
  static void SetLength(LNumText& text, size_t length) {
    text.m_length = length;
    text.m_text[length] = 0;
  }
};

namespace {

constexpr int kDefaultDecimals = 6;  // printf's precision when none is given
constexpr int kMaxNumDecimals = 15;  // NumToStr never writes more decimals
constexpr int kMaxHexDigits = 64;

// The "C" locale for every conversion, made once and kept for the process.
locale_t CLocale() {
  // A function-local static is initialised once even when several threads arrive together, so no
  // lock is needed. It is not freed, and callers may use it at any time.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Runs to_chars into the text's buffer (leaving room for the NUL).
template <typename... Args>
LNumText ToChars(Args... args) {
  // A conversion that does not fit yields an empty text, not a partial one. The longest fixed form
  // takes 309 + 2 + 100 = 411 characters, within the 415 offered.
  LNumText text;
  char* begin = LNumTextAccess::Buffer(text);
  const std::to_chars_result result =
      std::to_chars(begin, begin + LNumText::kCapacity - 1, args...);
  LNumTextAccess::SetLength(text,
                            result.ec == std::errc() ? static_cast<size_t>(result.ptr - begin) : 0);
  return text;
}

int FixedDecimals(int decimals) {
  if (decimals < 0) return kDefaultDecimals;
  // The upper cut is what keeps the largest doubles inside LNumText's buffer.
  return std::min(decimals, LNumText::kMaxDecimals);
}

// True for the bytes that can be part of a number strtol or strtod reads
// (white space, signs, digits, letters of bases, "inf", "nan(...)", the point
// and exponents): a view is copied only up to the first other byte.
bool MayBelongToNumber(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == ' ' ||
         (u >= '\t' && u <= '\r') || u == '+' || u == '-' || u == '.' || u == '_' || u == '(' ||
         u == ')';
}

// Calls `convert(c_text, &end)` on a NUL-terminated copy of the part of
// `text` that may hold the number, with errno saved around the call.
template <typename T, typename Convert>
LNumScan<T> ScanView(std::string_view text, Convert convert) {
  // The copy stops at the first byte no number can contain, so a short number at the head of a
  // long text costs little. An empty view gives an empty copy, and the scan then reports length 0.
  size_t span = 0;
  while (span < text.size() && MayBelongToNumber(text[span])) ++span;
  char small[128];
  std::string large;
  char* copy = small;
  // Up to 127 bytes fit on the stack with their NUL; a longer span goes to the string, which
  // brings its own terminator.
  if (span >= sizeof(small)) {
    large.assign(text.data(), span);
    copy = large.data();
  } else {
    std::memcpy(small, text.data(), span);
    small[span] = 0;
  }
  const int saved_errno = errno;
  // The strtol family sets errno on a range error but does not clear it on success, so a stale
  // ERANGE would otherwise be reported as out_of_range. The caller's value is put back afterwards.
  errno = 0;
  char* end = copy;
  LNumScan<T> scan;
  scan.value = convert(copy, &end);
  scan.out_of_range = errno == ERANGE;
  scan.length = static_cast<size_t>(end - copy);
  errno = saved_errno;
  return scan;
}

// Converts in place, without a copy and without reporting range errors. `stop` starts at the text,
// so a converter that leaves it alone, as those for a refused base do, reports that nothing was
// read.
template <typename T, typename Convert>
T ConvertCText(const char* text, const char** end, Convert convert) {
  if (text == nullptr) {
    if (end) *end = nullptr;
    return T{};
  }
  const int saved_errno = errno;
  char* stop = const_cast<char*>(text);
  const T value = convert(text, &stop);
  errno = saved_errno;
  if (end) *end = stop;
  return value;
}

bool ValidBase(int base) { return base == 0 || (base >= 2 && base <= 36); }

constexpr bool IsBlank(char c) noexcept { return IsSpaceChar(c) && !IsLineEndChar(c); }

// Signs and digits after the white space has been skipped. The magnitude
// saturates at `limit` + 1 (the size of the most negative value), so no digit
// run can overflow.
bool ReadSignedDigits(LCharSrc& src, long long min_value, long long max_value, long long& value) {
  value = 0;
  bool negative = false;
  char c = 0;
  bool have = src.GetChar(c);
  // One '-' anywhere in the run of signs is enough, and a second one does not cancel it: "+-5" and
  // "--5" both give -5.
  while (have && (c == '+' || c == '-')) {
    if (c == '-') negative = true;
    have = src.GetChar(c);
  }
  // Adding 1 before negating avoids overflow, since the most negative value has no positive
  // counterpart in its type. For int32_t this gives 2147483647 + 1 = 2147483648.
  const unsigned long long limit = negative ? static_cast<unsigned long long>(-(min_value + 1)) + 1
                                            : static_cast<unsigned long long>(max_value);
  unsigned long long magnitude = 0;
  bool any_digit = false;
  while (have && IsDigitChar(c)) {
    any_digit = true;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests for overflow before multiplying. With limit 2147483647 and magnitude 214748364, a
    // digit 7 passes because (limit - 7) / 10 is 214748364, but an 8 gives 214748363 and
    // saturates. Once at the limit, further digits leave it there but are still consumed.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
    have = src.GetChar(c);
  }
  // When `have` is false the source has ended and there is no character to put back.
  if (have) src.UngetChar();
  // Signs already taken stay consumed here, and `value` is still 0.
  if (!any_digit) return false;
  if (negative) {
    // The magnitude may be one more than long long can hold, so 1 is taken off before the cast and
    // again after the negation.
    value = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
  } else {
    value = static_cast<long long>(magnitude);
  }
  return true;
}

// The limits of T are passed down, so the narrowing cast below cannot change the value. `value` is
// written on failure too, as 0.
template <typename T>
bool ReadIntAfter(LCharSrc& src, T& value, bool in_line) {
  if (in_line) {
    SkipBlanks(src);
  } else {
    SkipSpace(src);
  }
  long long wide = 0;
  const bool ok =
      ReadSignedDigits(src, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), wide);
  value = static_cast<T>(wide);
  return ok;
}

}  // namespace

// ---- Writing ---------------------------------------------------------------

LNumText FormatLong(long value) { return ToChars(value); }

LNumText FormatULong(unsigned long value) { return ToChars(value); }

LNumText FormatFixed(double value, int decimals) {
  return ToChars(value, std::chars_format::fixed, FixedDecimals(decimals));
}

LNumText FormatNum(double value, int decimals) {
  LNumText text =
      FormatFixed(value, decimals < 0 ? kDefaultDecimals : std::min(decimals, kMaxNumDecimals));
  char* digits = LNumTextAccess::Buffer(text);
  size_t length = text.Length();
  // Without this test "100" would lose its own zeros. The point also bounds the loop: "2.50" stops
  // at the 5, and "3.000000" stops at the point, which is then removed to leave "3".
  if (std::memchr(digits, '.', length) != nullptr) {
    while (digits[length - 1] == '0') --length;
    if (digits[length - 1] == '.') --length;
  }
  // A small negative value rounds to this form: -0.0001 with 2 decimals is "-0.00", trimmed to
  // "-0". It must come after the trimming, which produces the two-character text.
  if (length == 2 && digits[0] == '-' && digits[1] == '0') {
    digits[0] = '0';
    length = 1;
  }
  LNumTextAccess::SetLength(text, length);
  return text;
}

LNumText FormatShortest(double value) { return ToChars(value); }

LNumText FormatHex(unsigned long value, bool prefix, bool upper, int digits) {
  LNumText text;
  char* out = LNumTextAccess::Buffer(text);
  size_t length = 0;
  if (prefix) {
    out[length++] = '0';
    out[length++] = 'x';
  }
  // Two digits per byte hold the largest value, so to_chars cannot run out of room and its error
  // code needs no check.
  char hex[2 * sizeof(unsigned long)];
  const std::to_chars_result result = std::to_chars(hex, hex + sizeof(hex), value, 16);
  const size_t count = static_cast<size_t>(result.ptr - hex);
  // A negative count means no padding. For value 31 with 4 digits, count is 2 and width 4, so two
  // zeros precede "1f".
  const size_t width = static_cast<size_t>(std::clamp(digits, 0, kMaxHexDigits));
  for (size_t pad = count; pad < width; ++pad) out[length++] = '0';
  for (size_t i = 0; i < count; ++i) {
    const char c = hex[i];
    // Digits sort below 'a' and pass unchanged. The prefix was written earlier, so its 'x' stays
    // in lower case even with `upper`.
    out[length++] = upper && c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  LNumTextAccess::SetLength(text, length);
  return text;
}

void LongToText(long value, LTextWriter& out) { out.WriteText(FormatLong(value)); }

void LongToStr(LStr& out, long value) { out = LStr(FormatLong(value).View()); }

void ULongToStr(LStr& out, unsigned long value) { out = LStr(FormatULong(value).View()); }

void WriteHex(LTextWriter& out, unsigned long value, bool prefix, bool upper, int digits) {
  out.WriteText(FormatHex(value, prefix, upper, digits));
}

void HexToStr(LStr& out, unsigned long value, bool prefix, bool upper, int digits) {
  out = LStr(FormatHex(value, prefix, upper, digits).View());
}

void FixedToStr(LStr& out, int decimals, double value) {
  out = LStr(FormatFixed(value, decimals).View());
}

void NumToStr(LStr& out, int decimals, double value) {
  out = LStr(FormatNum(value, decimals).View());
}

void WriteDecimal(char*& cursor, int64_t value) noexcept {
  const LNumText text = FormatLong(static_cast<long>(value));
  std::copy_n(text.CStr(), text.Length(), cursor);
  cursor += text.Length();
}

void WriteHexDigits(char*& cursor, uint64_t value, int minimum_digits, bool upper) noexcept {
  // A minimum of 1 is a request for one digit, not a lower bound: 31 is cut to 15 and writes "f".
  if (minimum_digits == 1) value &= 0xFu;
  const LNumText text = FormatHex(static_cast<unsigned long>(value), false, upper, minimum_digits);
  std::copy_n(text.CStr(), text.Length(), cursor);
  cursor += text.Length();
}

// ---- Reading ---------------------------------------------------------------

LNumScan<long> ScanLong(std::string_view text, int base) {
  // A base strtol would refuse ends here, with value 0 and length 0.
  if (!ValidBase(base)) return {};
  return ScanView<long>(text, [base](const char* c_text, char** end) {
    return strtol_l(c_text, end, base, CLocale());
  });
}

LNumScan<unsigned long> ScanULong(std::string_view text, int base) {
  if (!ValidBase(base)) return {};
  return ScanView<unsigned long>(text, [base](const char* c_text, char** end) {
    return strtoul_l(c_text, end, base, CLocale());
  });
}

LNumScan<double> ScanDouble(std::string_view text) {
  return ScanView<double>(
      text, [](const char* c_text, char** end) { return strtod_l(c_text, end, CLocale()); });
}

long TextToLong(const char* text, int base, const char** end) {
  // The substitute converter keeps the null handling and `end` result the same as for a valid
  // base: `end` receives the text itself.
  if (!ValidBase(base))
    return ConvertCText<long>(text, end, [](const char*, char**) { return 0L; });
  return ConvertCText<long>(text, end, [base](const char* c_text, char** stop) {
    return strtol_l(c_text, stop, base, CLocale());
  });
}

unsigned long TextToULong(const char* text, int base, const char** end) {
  if (!ValidBase(base))
    return ConvertCText<unsigned long>(text, end, [](const char*, char**) { return 0UL; });
  return ConvertCText<unsigned long>(text, end, [base](const char* c_text, char** stop) {
    return strtoul_l(c_text, stop, base, CLocale());
  });
}

double TextToDouble(const char* text, const char** end) {
  return ConvertCText<double>(
      text, end, [](const char* c_text, char** stop) { return strtod_l(c_text, stop, CLocale()); });
}

long StrToLong(const char* text) { return TextToLong(text, 10); }
unsigned long StrToULong(const char* text) { return TextToULong(text, 10); }
unsigned long HexStrToULong(const char* text) { return TextToULong(text, 16); }
unsigned long StrToULongAuto(const char* text) { return TextToULong(text, 0); }
double StrToDouble(const char* text) { return TextToDouble(text); }

bool ParseLong(const char*& cursor, int64_t& value) noexcept {
  // The NUL is outside 1 to 32, so the skipping stops at the end of the text.
  const char* p = cursor;
  while (*p >= 1 && *p <= 32) ++p;
  cursor = p;
  const char* digits = p;
  if (*digits == '-' || *digits == '+') ++digits;
  // The cursor has moved past the blanks but not past a sign: on "  -x" it is left at the '-'.
  if (!IsDigitChar(*digits)) return false;
  const char* end = digits;
  while (IsDigitChar(*end)) ++end;
  // strtol saturates a digit run that is too long for the type.
  const LNumScan<long> scan = ScanLong(std::string_view(p, static_cast<size_t>(end - p)), 10);
  // The end comes from the digit loop, so the cursor passes the whole run even when the value was
  // clamped.
  value = scan.value;
  cursor = end;
  return true;
}

bool ParseDigits(std::string_view text, int32_t& value) {
  // Nine digits reach at most 999999999, below the int32_t maximum, so the loop needs no overflow
  // test.
  if (text.empty() || text.size() > 9) return false;
  int32_t result = 0;
  for (const char c : text) {
    if (!IsDigitChar(c)) return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

// ---- Reading from a character source -------------------------------------

bool ReadInt(LCharSrc& src, long& value) { return ReadIntAfter(src, value, false); }
bool ReadInt(LCharSrc& src, int32_t& value) { return ReadIntAfter(src, value, false); }
bool ReadIntInLine(LCharSrc& src, long& value) { return ReadIntAfter(src, value, true); }
bool ReadIntInLine(LCharSrc& src, int32_t& value) { return ReadIntAfter(src, value, true); }

// ---- Number texts ----------------------------------------------------------

bool ReadNumberText(LCharSrc& src, LTextWriter& out) {
  SkipBlanks(src);
  bool in_number = false;  // a digit or the point has been taken: no more signs
  bool have_point = false;
  // Decides whether a character continues the number, updating the state as it accepts. "-12.5.3"
  // is taken up to "-12.5", and "1-2" stops before the '-'. Signs alone are accepted, so a lone
  // "-" is copied and counts as read.
  const auto takes = [&](char c) {
    if (c == '+' || c == '-') return !in_number;
    if (c == '.') {
      if (have_point) return false;
      have_point = in_number = true;
      return true;
    }
    if (IsDigitChar(c)) {
      in_number = true;
      return true;
    }
    return false;
  };
  bool any = false;
  char c = 0;
  while (src.GetChar(c)) {
    if (!takes(c)) {
      src.UngetChar();
      break;
    }
    out.AppendChar(c);
    any = true;
  }
  return any;
}

LStr ProposeNumberBetween(std::optional<double> before, std::optional<double> after,
                          std::string_view proposal,
                          const std::function<bool(std::string_view)>& in_use) {
  double lo = before.value_or(0.0);
  // With no later entry the first candidate is lo + 1: after 5, hi is 7 and half the gap of 2
  // leads to 6.
  double hi = after.value_or(lo + 2.0);
  if (lo > hi) std::swap(lo, hi);
  if (!proposal.empty()) {
    // The value is that of the number the proposal starts with, and a kept proposal is returned
    // exactly as written.
    const double value = ScanDouble(proposal).value;
    if (value > lo && value < hi) return LStr(proposal);
  }
  double gap = hi - lo;
  for (;;) {
    const double exponent = std::log10(gap);
    // Written as a negation so that a zero gap, whose logarithm is minus infinity, ends the search
    // as well. Two equal neighbours therefore give an empty result.
    if (!(exponent > -13.0)) return LStr();
    // The decimals come from the gap before it is halved. Between 5 and 7, gap 2 needs none and
    // gives "6"; if that is in use, gap 1 needs one and gives "5.5".
    const int decimals = exponent > 0.0 ? 0 : static_cast<int>(std::floor(-exponent)) + 1;
    gap /= 2.0;
    const LNumText candidate = FormatNum(lo + gap, decimals);
    if (!in_use(candidate.View())) return LStr(candidate.View());
  }
}

LStr NormalizeNumberText(std::string_view text, bool tidy) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  LInlineTextStream out;
  bool seen_point = false;
  bool read_zero_or_point = false;
  bool point_held = false;     // tidy: a '.' read but not yet written
  uint32_t held_zeros = 0;     // tidy: zeros after the point not yet written
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (seen_point) break;
      seen_point = true;
      read_zero_or_point = true;
      if (tidy) {
        // The point waits until a nonzero digit follows, as do the zeros after it. In "1.500" the
        // 5 releases the point, while the two later zeros are still held at the end and so
        // disappear.
        point_held = true;
      } else {
        out.AppendChar(c);
      }
      continue;
    }
    if (!IsDigitChar(c)) break;
    if (!tidy) {
      out.AppendChar(c);
      continue;
    }
    if (c == '0') {
      read_zero_or_point = true;
      if (seen_point) {
        // Before the point, a zero is written when a digit already stands in front of it, so "007"
        // drops both zeros and "100" keeps them.
        ++held_zeros;
      } else if (out.Length() != 0) {
        out.AppendChar(c);
      }
      continue;
    }
    if (seen_point && point_held) {
      // The integer part was empty or all zeros. For "0.05" the 5 writes "0", the point, the held
      // zero and then itself.
      if (out.Length() == 0) out.AppendChar('0');
      out.AppendChar('.');
      point_held = false;
    }
    for (; held_zeros != 0; --held_zeros) out.AppendChar('0');
    out.AppendChar(c);
  }
  // Tells "0.0" or a bare point, which become "0", from a text with no number at its start, which
  // stays empty.
  if (tidy && out.Length() == 0 && read_zero_or_point) return LStr("0");
  return out.ToStr();
}

// ---- Templates ---------------------------------------------------------------

namespace {

// The two overloads let Expand serve views and LStr arguments with one body.
std::string_view AsView(std::string_view text) { return text; }
std::string_view AsView(const LStr& text) { return text.View(); }

template <typename Arg>
void Expand(LStr& out, const char* text_template, std::span<const Arg> args) {
  // The result is built apart and assigned to `out` last, so an argument may refer to the text
  // `out` holds on entry.
  LInlineTextStream text;
  if (text_template) {
    for (const char* p = text_template; *p != 0;) {
      const char c = *p++;
      if (c != '%') {
        text.AppendChar(c);
        continue;
      }
      const char code = *p;
      // Leaves before `p` is advanced; stepping over the NUL would send the loop past the end of
      // the template.
      if (code == 0) break;
      // One character is the whole code, so "%12" gives argument 1 followed by a '2'.
      ++p;
      if (code == '%') {
        text.AppendChar('%');
      } else if (code >= '0' && code <= '9' && static_cast<size_t>(code - '0') < args.size()) {
        text.WriteText(AsView(args[static_cast<size_t>(code - '0')]));
      }
    }
  }
  out = text.ToStr();
}

}  // namespace

void FormatText(LStr& out, const char* text_template, std::span<const std::string_view> args) {
  Expand(out, text_template, args);
}

void FormatText(LStr& out, const char* text_template,
                std::initializer_list<std::string_view> args) {
  Expand(out, text_template, std::span<const std::string_view>(args.begin(), args.size()));
}

void FormatTextList(LStr& out, const char* text_template, std::span<const LStr> args) {
  Expand(out, text_template, args);
}
