/*
 * Replaces the held UTF-16 units only after the text passes a strict UTF-8 check.
 */
#include "foundation/text/utf16_text.h"

#include "foundation/text/encoding.h"

void LUtf16Text::Assign(std::string_view utf8) {
  if (!IsStrictUTF8(utf8)) return;
  m_units = UTF8ToUTF16(utf8);
}
