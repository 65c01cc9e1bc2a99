/*
 * Writes XML markup piece by piece straight to a text writer, with no record of open elements; the
 * only state between calls is the flag telling WriteName whether a blank is due.
 */
#include "foundation/text/xml_writer.h"

#include "foundation/text/numbers.h"

void LXmlWriter::WriteProlog() {
  BeginStartTag();
  WriteName("?xml");
  WriteName("version");
  WriteAttrValue("1.0");
  WriteName("encoding");
  WriteAttrValue("UTF-8");
  // Bypasses WriteName, which would put a blank before the question mark.
  m_out.WriteText("?");
  EndTag();
  NewLine();
}

void LXmlWriter::BeginStartTag() {
  m_out.AppendChar('<');
  m_name_written = false;
}

void LXmlWriter::BeginEndTag() {
  m_out.WriteText("</");
  m_name_written = false;
}

void LXmlWriter::EndTag() { m_out.AppendChar('>'); }

void LXmlWriter::EndEmptyTag() { m_out.WriteText("/>"); }

void LXmlWriter::NewLine() {
  m_out.AppendChar('\n');
  m_name_written = false;
}

void LXmlWriter::WriteName(std::string_view name) {
  if (m_name_written) m_out.AppendChar(' ');
  m_out.WriteText(name);
  m_name_written = true;
}

void LXmlWriter::WriteAttrValue(std::string_view text) {
  m_out.WriteText("=\"");
  WriteEscaped(text);
  m_out.AppendChar('"');
}

void LXmlWriter::WriteEscaped(std::string_view text) {
  size_t run_start = 0;  // bytes written unchanged go out in runs
  size_t i = 0;
  for (; i < text.size() && text[i] != '\0'; ++i) {
    // Unsigned, so bytes from 128 up don't turn negative where char is signed and pass for control
    // characters.
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte != '"' && byte != '<' && byte != '&' && byte >= 32) continue;
    // For a<b, i is 1 here: "a" goes out and run_start becomes 2, past the escaped byte.
    m_out.Write(text.data() + run_start, i - run_start);
    run_start = i + 1;
    if (byte == '"') {
      m_out.WriteText("&quot;");
    } else if (byte == '<') {
      m_out.WriteText("&lt;");
    } else if (byte == '&') {
      m_out.WriteText("&amp;");
    } else {
      m_out.WriteText("&#");
      LongToText(byte, m_out);
      m_out.AppendChar(';');
    }
  }
  // Sends the tail, "b" in a<b; its length is zero when the last byte was escaped.
  m_out.Write(text.data() + run_start, i - run_start);
}
