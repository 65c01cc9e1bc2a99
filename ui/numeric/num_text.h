// The texts of numeric fields: how a value is written and read, which typed
// characters a field keeps, which digit the pointer stands on, and how many
// characters wide a field must be for its range.
// A value is written in fixed notation with the field's precision ("%-.*f")
// and read as the C library's strtod reads it (leading blanks, a sign, the
// longest number at the start; no number reads as 0), both through the
// locale-free number module, so a German desktop still sees "2.5".
// Typed text keeps, from its start, digits, one leading "-" and, in a
// decimal field, one "."; it is cut at the first character that breaks
// this. A decimal field takes a typed or pasted "," as its point (a German
// keyboard's decimal key gives ","): it enters as ".", so the field shows
// what it will read.
// Any thread; nothing here keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/numbers.h"

// "%-.*f" of the value with `precision` decimals.
LNumText FormatNumValue(double value, uint32_t precision);
// The number at the start of the text, as a float; 0 when there is none.
float ParseNumValue(std::string_view text);

// Whether a typed character may enter a field at all: digits and "-", and
// "." when the field takes decimals.
bool IsNumChar(char c, bool decimals) noexcept;
// In a decimal field every "," of a typed or pasted text becomes "."; other
// fields keep the text as it is (their filter then drops the ",").
void TakeCommaAsPoint(std::string& text, bool decimals) noexcept;
// The longest start of `text` that is part of a number: digits, a "-" only as
// the first character, one "." only when `decimals` ("-1.2.3" gives "-1.2",
// "1-2" gives "1").
std::string_view CutToNumber(std::string_view text, bool decimals) noexcept;

// The place value of the character under the pointer, 10^k. `offset_x` is the
// pointer's distance from the start of the text, `text_width` the width the
// whole text takes. The character index is offset_x x length / text_width
// (integer division), kept within the text: at least 0 (1 after a leading
// "-", so the sign counts as the first digit) and at most length - 1, so a
// pointer in the margin left of the text stands on the first digit. From the
// last character k counts up from 0; with decimals the point and the decimals
// are taken out ("12.34" gives 10, 1, 1, 0.1, 0.01). An empty text or a
// width of 0 gives 0.
double WheelUnitAt(std::string_view text, uint32_t precision, int64_t offset_x, int32_t text_width);

// The characters a field needs for values of the range with `precision`
// decimals: 1 for a sign when min is negative, the integer digits of the
// larger magnitude, and the point and decimals; at least 3.
uint32_t EditWidthChars(double min, double max, uint32_t precision);
