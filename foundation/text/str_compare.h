// Text comparisons shared by the whole program. A null text counts as the
// empty text everywhere.
// Byte-wise: StrIsEmpty, StrLen, StrEqual, StrCompare, StrComparePrefix, and
// the ASCII case-blind StrEqualNoCase. Unicode-aware (collation and
// case-blind equivalence of UTF-8 texts, through the platform's collation):
// TextCompare, TextEqualNoCase, TextHasPrefixNoCase. Natural order, which
// compares runs of digits as numbers ("item9" before "item10"):
// TextLessEqualNatural.
// Any thread.
#pragma once

#include <cstddef>

class LCharSrc;

bool StrIsEmpty(const char* text);
size_t StrLen(const char* text);
bool StrEqual(const char* a, const char* b);
int StrCompare(const char* a, const char* b);

// Compares a text with a prefix: an empty prefix gives 1 for a non-empty text
// and 0 for an empty one; an empty text gives -1; a prefix no longer than
// the text is compared over its own length (strncmp), a longer one whole
// (strcmp).
int StrComparePrefix(const char* text, const char* prefix);

// Byte-wise equality after upper-casing ASCII letters.
bool StrEqualNoCase(const char* a, const char* b);
// The same, reading both texts from character sources to their ends.
bool StrEqualNoCaseSrc(LCharSrc& a, LCharSrc& b);

// Sort order of two UTF-8 texts by the user's collation: negative, 0 or
// positive.
int TextCompare(const char* a, const char* b);
// Equal UTF-8 texts ignoring case (accents and punctuation count).
bool TextEqualNoCase(const char* a, const char* b);
// Whether the text's first bytes, as many as the prefix has, equal the prefix
// ignoring case. An empty prefix matches only an empty text; an empty text or
// a prefix longer than the text never matches.
bool TextHasPrefixNoCase(const char* text, const char* prefix);

// True when a sorts before b, or equal to it, in natural order: letters
// compare ignoring ASCII case, and where both texts first differ in a digit,
// the longer run of digits is the larger number.
bool TextLessEqualNatural(const char* a, const char* b);
