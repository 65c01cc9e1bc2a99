// Comma-separated and quoted fields, number texts, menu keys and trigger keys
// are read from imported files and documents: every input must be read to its
// end without a sanitizer finding, and what WriteQuoted writes must read back
// as the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/text/char_src.h"
#include "foundation/text/key_texts.h"
#include "foundation/text/numbers.h"
#include "foundation/text/quoted_fields.h"
#include "foundation/text/text_matcher.h"
#include "foundation/text/text_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Each reader either takes a character or stops for good.
  {
    LCharSrc src(text);
    LInlineTextStream field;
    for (size_t steps = 0; steps <= size + 1; ++steps) {
      field.Clear();
      const size_t before = src.Remaining();
      if (!ReadCSVField(src, field) && src.Remaining() == before) {
        char c = 0;
        if (!src.GetChar(c)) break;  // a line end left for the caller
      }
    }
  }
  for (const bool lines : {false, true}) {
    LCharSrc src(text);
    LInlineTextStream field;
    for (size_t steps = 0; steps <= size + 1 && src.Remaining() != 0; ++steps) {
      field.Clear();
      if (!ReadFieldQuoted(src, field, ';', lines)) {
        char c = 0;
        if (!src.GetChar(c)) break;
      }
    }
  }

  // Text written quoted reads back unchanged (up to its first NUL).
  const std::string plain(text.substr(0, text.find('\0')));
  LInlineTextStream quoted;
  WriteQuoted(plain.c_str(), quoted, true);
  LCharSrc back_src(quoted.View());
  LInlineTextStream back;
  if (!ReadQuoted(back_src, back, true) || back.View() != plain) std::abort();

  (void)NormalizeNumberText(text, true);
  (void)NormalizeNumberText(text, false);
  (void)ParseTriggerKeyText(text);
  LMenuKey key;
  if (MenuKeyFromText(plain.c_str(), key)) {
    LInlineTextStream stored;
    if (!MenuKeyText(key, stored)) std::abort();
    // Shift on a non-letter is not written, so compare written forms.
    LMenuKey again;
    LInlineTextStream stored_again;
    if (!MenuKeyFromText(stored.CStr(), again) || !MenuKeyText(again, stored_again) ||
        stored_again.View() != stored.View()) {
      std::abort();
    }
  }
  const char* cursor = plain.c_str();
  int64_t value = 0;
  while (*cursor != '\0') {
    if (!ParseLong(cursor, value)) {
      if (*cursor == '\0') break;
      ++cursor;
    }
  }
  CTextMatcher matcher;
  matcher.SetPattern(text.substr(0, size / 2));
  (void)matcher.Matches(text.substr(size / 2));
  return 0;
}
