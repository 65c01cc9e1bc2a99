// The small XML writer behind the XML form of records: each call appends
// exactly one piece of markup to a text writer, so a caller builds elements
// as BeginStartTag, WriteName, (WriteName, WriteAttrValue)..., EndTag or
// EndEmptyTag, content, BeginEndTag, WriteName, EndTag.
// Escaping: '"' becomes "&quot;", '<' "&lt;", '&' "&amp;", a byte below 32
// "&#" and its decimal value ";"; every other byte, '>' and apostrophes and
// all bytes of 128 or more included, is written unchanged.
// A writer is used by one thread at a time.
#pragma once

#include <string_view>

#include "foundation/text/text_stream.h"

class LXmlWriter {
 public:
  explicit LXmlWriter(LTextWriter& out) noexcept : m_out(out) {}
  LXmlWriter(const LXmlWriter&) = delete;
  LXmlWriter& operator=(const LXmlWriter&) = delete;

  // <?xml version="1.0" encoding="UTF-8"?> and a line break.
  void WriteProlog();

  void BeginStartTag();  // "<"
  void BeginEndTag();    // "</"
  void EndTag();         // ">"
  void EndEmptyTag();    // "/>"
  void NewLine();        // "\n"
  // An element or attribute name, after a blank when a name was written
  // since the last BeginStartTag, BeginEndTag or NewLine.
  void WriteName(std::string_view name);
  // =" the escaped text "
  void WriteAttrValue(std::string_view text);
  // The escaped text, up to its first NUL.
  void WriteEscaped(std::string_view text);
  // Bytes as they are (CDATA sections, comments).
  void WriteRaw(std::string_view text) { m_out.WriteText(text); }

  LTextWriter& Out() noexcept { return m_out; }

 private:
  LTextWriter& m_out;
  bool m_name_written = false;
};
