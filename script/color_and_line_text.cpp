/*
 * Decodes a colour from its number text and reads a character source line by line.
 */
#include "script/color_and_line_text.h"

#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"
#include "foundation/text/text_stream.h"

LRGB ParseColorText(const char* text) {
  const unsigned long value = TextToULong(text, 0);
  return LRGB{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

bool ReadTextLine(LCharSrc& reader, LStr& line) {
  LInlineTextStream text;
  const bool copied = ReadToLineEnd(reader, text);
  const bool ended = SkipLineEnd(reader);
  line = text.ToStr();
  // A blank line still gives true through its line end; false means nothing was read.
  return copied || ended;
}
