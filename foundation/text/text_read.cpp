#include "foundation/text/text_read.h"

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

char NextNonBlankChar(LCharSrc& src) {
  SkipBlanks(src);
  char c = 0;
  return src.GetChar(c) ? c : 0;
}
