// Two small text helpers of the layout and definition readers: the colour
// value of a description ("0x00FF80", "255") and the reading of one line.
// Any thread.
#pragma once

#include "foundation/text/lstr.h"
#include "foundation/graphics/rgb.h"

class LCharSrc;

// The text as an unsigned number with the C prefixes ("0x" hexadecimal, "0"
// octal, otherwise decimal); red is bits 16-23, green bits 8-15, blue 0-7.
LRGB ParseColorText(const char* text);

// Copies the characters up to the next CR or LF into `line`, then consumes one
// line end (CR, LF, CR LF or LF CR). True when either step read anything.
bool ReadTextLine(LCharSrc& reader, LStr& line);
