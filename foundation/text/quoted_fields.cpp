/*
 * Splits delimited text into fields by reading a source one character at a time, with one
 * character of put-back as lookahead, and writes quoted text that ReadQuoted can take apart again.
 * ReadFieldQuoted looks at the first character and hands over to ReadQuoted or ReadField. Text
 * goes straight to the writer, so whatever was copied before an early end stays there.
 */
#include "foundation/text/quoted_fields.h"

#include <algorithm>
#include <string_view>

#include "foundation/text/text_read.h"

namespace {

constexpr bool IsQuoteChar(char c) noexcept { return c == '"' || c == '\''; }

}  // namespace

bool ReadCSVField(LCharSrc& src, LTextWriter& out) {
  bool quoted = false;
  bool just_closed = false;  // the previous character closed a quoted part
  bool any = false;
  char c = 0;
  while (src.GetChar(c)) {
    if (c == '"') {
      if (quoted) {
        quoted = false;
        just_closed = true;
      } else if (just_closed) {
        // In "a""b" the second quote closes and the third lands here, giving a"b as one field.
        out.AppendChar('"');
        any = true;
        quoted = true;
        just_closed = false;
      } else {
        quoted = true;
      }
      continue;
    }
    just_closed = false;
    if (!quoted) {
      // A comma gives true even for an empty field, so ",," yields two empty fields.
      if (c == ',') return true;
      if (IsLineEndChar(c)) {
        src.UngetChar();
        return any;
      }
    }
    out.AppendChar(c);
    any = true;
  }
  return any;
}

bool ReadQuoted(LCharSrc& src, LTextWriter& out, bool allow_line_ends) {
  SkipBlanks(src);
  char quote = 0;
  if (!src.GetChar(quote)) return false;
  if (!IsQuoteChar(quote)) {
    src.UngetChar();
    return ReadWordInLine(src, out);
  }
  char c = 0;
  while (src.GetChar(c)) {
    if (c == quote) {
      // One character of lookahead tells a doubled quote from the closing one; anything else goes
      // back for the caller.
      char next = 0;
      if (src.GetChar(next)) {
        if (next == quote) {
          out.AppendChar(quote);
          continue;
        }
        src.UngetChar();
      }
      break;
    }
    if (IsLineEndChar(c) && !allow_line_ends) {
      src.UngetChar();
      break;
    }
    out.AppendChar(c);
  }
  return true;
}

bool ReadFieldQuoted(LCharSrc& src, LTextWriter& out, char delimiter, bool allow_line_ends) {
  SkipBlanks(src);
  char first = 0;
  if (!src.GetChar(first)) return false;
  // Put back because both readers below need to see the field's first character themselves.
  src.UngetChar();
  if (!IsQuoteChar(first)) return ReadField(src, out, delimiter, true);
  const bool read = ReadQuoted(src, out, allow_line_ends);
  // Delimiters inside the quotes were consumed by ReadQuoted, so the first one met here ends the
  // field.
  char c = 0;
  while (src.GetChar(c)) {
    if (c == delimiter) break;
    if (IsLineEndChar(c)) {
      src.UngetChar();
      break;
    }
  }
  return read;
}

void WriteQuoted(const char* text, LTextWriter& out, bool always_quote) {
  if (!text) {
    if (always_quote) out.WriteText("\"\"");
    return;
  }
  const std::string_view view(text);
  // An empty text needs no quotes by this test and writes nothing unless quoting is forced.
  const bool needs_quotes =
      always_quote || std::any_of(view.begin(), view.end(), [](char c) { return IsSpaceChar(c) || c == '"'; });
  if (!needs_quotes) {
    out.WriteText(view);
    return;
  }
  out.AppendChar('"');
  for (const char c : view) {
    if (c == '"') out.AppendChar('"');
    out.AppendChar(c);
  }
  out.AppendChar('"');
}
