#include "foundation/text/numbers.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/text/text_stream.h"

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
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Runs to_chars into the text's buffer (leaving room for the NUL).
template <typename... Args>
LNumText ToChars(Args... args) {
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
  size_t span = 0;
  while (span < text.size() && MayBelongToNumber(text[span])) ++span;
  char small[128];
  std::string large;
  char* copy = small;
  if (span >= sizeof(small)) {
    large.assign(text.data(), span);
    copy = large.data();
  } else {
    std::memcpy(small, text.data(), span);
    small[span] = 0;
  }
  const int saved_errno = errno;
  errno = 0;
  char* end = copy;
  LNumScan<T> scan;
  scan.value = convert(copy, &end);
  scan.out_of_range = errno == ERANGE;
  scan.length = static_cast<size_t>(end - copy);
  errno = saved_errno;
  return scan;
}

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
  if (std::memchr(digits, '.', length) != nullptr) {
    while (digits[length - 1] == '0') --length;
    if (digits[length - 1] == '.') --length;
  }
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
  char hex[2 * sizeof(unsigned long)];
  const std::to_chars_result result = std::to_chars(hex, hex + sizeof(hex), value, 16);
  const size_t count = static_cast<size_t>(result.ptr - hex);
  const size_t width = static_cast<size_t>(std::clamp(digits, 0, kMaxHexDigits));
  for (size_t pad = count; pad < width; ++pad) out[length++] = '0';
  for (size_t i = 0; i < count; ++i) {
    const char c = hex[i];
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

// ---- Reading ---------------------------------------------------------------

LNumScan<long> ScanLong(std::string_view text, int base) {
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

// ---- Templates ---------------------------------------------------------------

namespace {

std::string_view AsView(std::string_view text) { return text; }
std::string_view AsView(const LStr& text) { return text.View(); }

template <typename Arg>
void Expand(LStr& out, const char* text_template, std::span<const Arg> args) {
  LInlineTextStream text;
  if (text_template) {
    for (const char* p = text_template; *p != 0;) {
      const char c = *p++;
      if (c != '%') {
        text.AppendChar(c);
        continue;
      }
      const char code = *p;
      if (code == 0) break;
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
