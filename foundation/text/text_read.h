// Readers of words, integers, fields, lines and number texts from a character
// source, shared by every text parser. White space is the C locale's space
// class (blank, tab, CR, LF, vertical tab, form feed) whatever the process
// locale; a line end is CR, LF, CR LF or LF CR. A reader that stops on a
// character it does not take puts it back (UngetChar) for the next reader.
// The readers answer false at the end of the source and never read past it.
// Any thread, on a source used by that thread only.
#pragma once

#include <cstdint>

#include "foundation/text/char_src.h"
#include "foundation/text/lstr.h"
#include "foundation/text/text_stream.h"

// Byte classes of the C locale, independent of the process locale.
constexpr bool IsSpaceChar(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigitChar(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool IsLineEndChar(char c) noexcept { return c == '\r' || c == '\n'; }

// Skips white space, line ends included.
void SkipSpace(LCharSrc& src);
// Skips white space up to the next CR or LF.
void SkipBlanks(LCharSrc& src);

// After SkipSpace: any number of '+' and '-' signs (one '-' makes the value
// negative), then decimal digits. True when at least one digit followed the
// signs; value is then the signed number, saturated to the type's range
// (a digit run too long for the type gives its largest or smallest value),
// else 0.
bool ReadInt(LCharSrc& src, long& value);
bool ReadInt(LCharSrc& src, int32_t& value);
// As ReadInt, but starts with SkipBlanks, so it never reads past a line end.
bool ReadIntInLine(LCharSrc& src, long& value);
bool ReadIntInLine(LCharSrc& src, int32_t& value);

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

// After SkipBlanks, copies a number's text: signs before the first digit or
// '.', then digits and at most one '.'. True when anything was copied.
bool ReadNumberText(LCharSrc& src, LTextWriter& out);

// After SkipBlanks, the next character (consumed), or 0 at the end.
char NextNonBlankChar(LCharSrc& src);
