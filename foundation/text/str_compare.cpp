/*
 * Each entry point turns a null pointer into the empty text before it compares, so null and "" are
 * equal. The byte-wise functions rest on strcmp or on walking both texts in step. The Text
 * functions hand over to the platform's collation, except the natural order, which is worked out
 * here.
 */
#include "foundation/text/str_compare.h"

#include <cstring>
#include <string_view>

#include "foundation/text/char_src.h"
#include "foundation/text/text_read.h"
#include "platform/text/collation.h"

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

bool StrIsEmpty(const char* text) { return text == nullptr || *text == 0; }

size_t StrLen(const char* text) { return text ? std::strlen(text) : 0; }

bool StrEqual(const char* a, const char* b) {
  if (a == b) return true;
  return std::strcmp(OrEmpty(a), OrEmpty(b)) == 0;
}

int StrCompare(const char* a, const char* b) { return std::strcmp(OrEmpty(a), OrEmpty(b)); }

int StrComparePrefix(const char* text, const char* prefix) {
  const size_t text_length = StrLen(text);
  const size_t prefix_length = StrLen(prefix);
  // The empty cases are settled first, so strncmp and strcmp below never receive a null pointer.
  if (prefix_length == 0) return text_length == 0 ? 0 : 1;
  if (text_length == 0) return -1;
  if (prefix_length <= text_length) return std::strncmp(text, prefix, prefix_length);
  return std::strcmp(text, prefix);
}

bool StrEqualNoCase(const char* a, const char* b) {
  const char* p = OrEmpty(a);
  const char* q = OrEmpty(b);
  // The end of q needs no test: its NUL cannot equal a non-zero byte of p, so the loop stops at
  // the shorter text.
  while (*p != 0 && AsciiUpper(*p) == AsciiUpper(*q)) {
    ++p;
    ++q;
  }
  return *p == 0 && *q == 0;
}

bool StrEqualNoCaseSrc(LCharSrc& a, LCharSrc& b) {
  char x = 0;
  char y = 0;
  for (;;) {
    const bool more_a = a.GetChar(x);
    const bool more_b = b.GetChar(y);
    // Both sources are read before this test, so equal texts end in the same round.
    if (!more_a || !more_b) return more_a == more_b;
    if (AsciiUpper(x) != AsciiUpper(y)) return false;
  }
}

int TextCompare(const char* a, const char* b) {
  return platform::SystemCollation().Compare(OrEmpty(a), OrEmpty(b));
}

bool TextEqualNoCase(const char* a, const char* b) {
  return platform::SystemCollation().EqualNoCase(OrEmpty(a), OrEmpty(b));
}

bool TextHasPrefixNoCase(const char* text, const char* prefix) {
  const std::string_view whole(OrEmpty(text));
  const std::string_view start(OrEmpty(prefix));
  if (start.empty()) return whole.empty();
  if (whole.empty() || start.size() > whole.size()) return false;
  return platform::SystemCollation().EqualNoCase(whole.substr(0, start.size()), start);
}

bool TextLessEqualNatural(const char* a, const char* b) {
  const char* p = OrEmpty(a);
  const char* q = OrEmpty(b);
  for (size_t i = 0;; ++i) {
    if (p[i] == 0) return true;
    if (q[i] == 0) return false;
    const char x = AsciiUpper(p[i]);
    const char y = AsciiUpper(q[i]);
    if (x == y) continue;
    if (!IsDigitChar(x) || !IsDigitChar(y)) {
      return static_cast<unsigned char>(x) <= static_cast<unsigned char>(y);
    }
    // Both differ in a digit: the longer digit run is the larger number.
    for (size_t k = i + 1;; ++k) {
      // For "item9" and "item10" the texts differ at '9' and '1'; then only the second has another
      // digit, so the answer is true.
      const bool more_a = IsDigitChar(p[k]);
      const bool more_b = IsDigitChar(q[k]);
      if (more_a && !more_b) return false;
      if (!more_a && more_b) return true;
      // With runs of equal length the first differing digit decides: 19 comes before 21.
      if (!more_a && !more_b) return x < y;
    }
  }
}
