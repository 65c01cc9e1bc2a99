// Readers of words, fields and lines from a character source, shared by every
// text parser (the readers of integers and number texts from a source are in
// the number module, numbers.h). White space is the C locale's space class
// (blank, tab, CR, LF, vertical tab, form feed) whatever the process locale;
// a line end is CR, LF, CR LF or LF CR. A reader that stops on a character it
// does not take puts it back (UngetChar) for the next reader.
// The readers answer false at the end of the source and never read past it.
// Any thread, on a source used by that thread only.
#pragma once


#include "foundation/text/char_src.h"
#include "foundation/text/lstr.h"
#include "foundation/text/text_stream.h"

// Byte classes and upper case of the C locale, independent of the process
// locale.
constexpr bool IsSpaceChar(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigitChar(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsLineEndChar(char c) noexcept { return c == '\r' || c == '\n'; }
constexpr char AsciiUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Names in script and layout texts: a letter, "_" or a byte of 0x80 and up
// (so that UTF-8 names work) starts one; digits may follow.
constexpr bool IsNameStartChar(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<uint8_t>(c) >= 0x80;
}
constexpr bool IsNameChar(char c) noexcept { return IsNameStartChar(c) || IsDigitChar(c); }

// Skips white space, line ends included.
void SkipSpace(LCharSrc& src);
// Skips white space up to the next CR or LF.
void SkipBlanks(LCharSrc& src);

// After SkipSpace, copies characters up to the next white space. True when
// any was copied.
bool ReadWord(LCharSrc& src, LTextWriter& out);
bool ReadWordStr(LCharSrc& src, LStr& out);
// As ReadWord after SkipBlanks.
bool ReadWordInLine(LCharSrc& src, LTextWriter& out);

// After SkipSpace, copies the rest of the source without its trailing white
// space. True when any character was copied.
bool ReadTrimmed(LCharSrc& src, LTextWriter& out);

// After SkipBlanks, copies up to `delimiter` or a line end, keeping inner
// white space and dropping trailing white space. The delimiter is consumed
// when `consume` is set, else put back; a line end is put back. True when any
// non-blank character was copied.
bool ReadField(LCharSrc& src, LTextWriter& out, char delimiter, bool consume);

// Skips the rest of the line and its line end (a second CR or LF begins the
// next line and is left). False when the source ended before a line end.
bool SkipLineEnd(LCharSrc& src);
// Copies up to, not including, the next CR or LF. True when any was copied.
bool ReadToLineEnd(LCharSrc& src, LTextWriter& out);

// After SkipBlanks, the next character (consumed), or 0 at the end.
char NextNonBlankChar(LCharSrc& src);
