#include "foundation/text/text_read.h"

#include <limits>

namespace {

template <typename Skip>
void SkipWhile(LCharSrc& src, Skip skip) {
  char c = 0;
  while (src.GetChar(c)) {
    if (!skip(c)) {
      src.UngetChar();
      return;
    }
  }
}

bool IsBlankChar(char c) { return IsSpaceChar(c) && !IsLineEndChar(c); }

// Signs and digits after the white space has been skipped. The magnitude
// saturates at `limit` + 1 (the size of the most negative value), so no digit
// run can overflow.
bool ReadSignedDigits(LCharSrc& src, long long min_value, long long max_value, long long& value) {
  value = 0;
  bool negative = false;
  char c = 0;
  bool have = src.GetChar(c);
  while (have && (c == '+' || c == '-')) {
    if (c == '-') negative = true;
    have = src.GetChar(c);
  }
  const unsigned long long limit = negative ? static_cast<unsigned long long>(-(min_value + 1)) + 1
                                            : static_cast<unsigned long long>(max_value);
  unsigned long long magnitude = 0;
  bool any_digit = false;
  while (have && IsDigitChar(c)) {
    any_digit = true;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
    have = src.GetChar(c);
  }
  if (have) src.UngetChar();
  if (!any_digit) return false;
  if (negative) {
    value = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
  } else {
    value = static_cast<long long>(magnitude);
  }
  return true;
}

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

// Copies characters while `take` says so; the first other one is put back.
template <typename Take>
bool CopyWhile(LCharSrc& src, LTextWriter& out, Take take) {
  bool any = false;
  char c = 0;
  while (src.GetChar(c)) {
    if (!take(c)) {
      src.UngetChar();
      break;
    }
    out.AppendChar(c);
    any = true;
  }
  return any;
}

bool CopyWord(LCharSrc& src, LTextWriter& out) {
  return CopyWhile(src, out, [](char c) { return !IsSpaceChar(c); });
}

// Copies characters until `ends` says a character closes the text, holding
// white space back so that none is written after the last other character.
template <typename Ends>
bool CopyTrimmed(LCharSrc& src, LTextWriter& out, Ends ends) {
  LInlineTextStream held;  // white space written only when more text follows
  bool any = false;
  char c = 0;
  while (src.GetChar(c) && !ends(c)) {
    if (IsSpaceChar(c)) {
      held.AppendChar(c);
      continue;
    }
    if (held.Length() != 0) {
      out.WriteText(held.View());
      held.Clear();
    }
    out.AppendChar(c);
    any = true;
  }
  return any;
}

}  // namespace

void SkipSpace(LCharSrc& src) { SkipWhile(src, IsSpaceChar); }

void SkipBlanks(LCharSrc& src) { SkipWhile(src, IsBlankChar); }

bool ReadInt(LCharSrc& src, long& value) { return ReadIntAfter(src, value, false); }
bool ReadInt(LCharSrc& src, int32_t& value) { return ReadIntAfter(src, value, false); }
bool ReadIntInLine(LCharSrc& src, long& value) { return ReadIntAfter(src, value, true); }
bool ReadIntInLine(LCharSrc& src, int32_t& value) { return ReadIntAfter(src, value, true); }

bool ReadWord(LCharSrc& src, LTextWriter& out) {
  SkipSpace(src);
  return CopyWord(src, out);
}

bool ReadWordStr(LCharSrc& src, LStr& out) {
  LInlineTextStream word;
  const bool any = ReadWord(src, word);
  out = word.ToStr();
  return any;
}

bool ReadWordInLine(LCharSrc& src, LTextWriter& out) {
  SkipBlanks(src);
  return CopyWord(src, out);
}

bool ReadTrimmed(LCharSrc& src, LTextWriter& out) {
  SkipSpace(src);
  return CopyTrimmed(src, out, [](char) { return false; });
}

bool ReadField(LCharSrc& src, LTextWriter& out, char delimiter, bool consume) {
  SkipBlanks(src);
  return CopyTrimmed(src, out, [&](char c) {
    if (c == delimiter) {
      if (!consume) src.UngetChar();
      return true;
    }
    if (IsLineEndChar(c)) {
      src.UngetChar();
      return true;
    }
    return false;
  });
}

bool SkipLineEnd(LCharSrc& src) {
  char c = 0;
  while (src.GetChar(c)) {
    if (!IsLineEndChar(c)) continue;
    const char first = c;
    if (src.GetChar(c)) {
      // CR LF and LF CR are one line end; CR CR or LF LF begins another line.
      if (!IsLineEndChar(c) || c == first) src.UngetChar();
    }
    return true;
  }
  return false;
}

bool ReadToLineEnd(LCharSrc& src, LTextWriter& out) {
  return CopyWhile(src, out, [](char c) { return !IsLineEndChar(c); });
}

bool ReadNumberText(LCharSrc& src, LTextWriter& out) {
  SkipBlanks(src);
  bool in_number = false;  // a digit or the point has been taken: no more signs
  bool have_point = false;
  return CopyWhile(src, out, [&](char c) {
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
  });
}

char NextNonBlankChar(LCharSrc& src) {
  SkipBlanks(src);
  char c = 0;
  return src.GetChar(c) ? c : 0;
}
