/*
 * Hands a script compile its bytes one at a time while counting lines and columns, and keeps the
 * first error for WriteError.
 */
#include "script/script_source.h"

#include "foundation/text/char_src.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"

bool LScriptSource::GetChar(uint8_t& c) {
  // A byte given back was counted when it was first read, so the position stays as it is.
  if (m_pushed_back) {
    m_pushed_back = false;
    c = m_last;
    return true;
  }
  char read;
  if (!m_reader.GetChar(read)) return false;
  c = static_cast<uint8_t>(read);
  // CR LF counts as one line: the CR counts it and the LF changes nothing.
  if (c == '\r' || (c == '\n' && !(m_have_last && m_last == '\r'))) {
    ++m_line;
    m_column = 0;
  } else if (c != '\n') {
    ++m_column;
  }
  m_last = c;
  m_have_last = true;
  return true;
}

void LScriptSource::Error(std::string_view word) {
  if (m_has_error) return;
  m_has_error = true;
  m_error_word = LStr(word);
  m_error_line = m_line;
  m_error_column = m_column;
}

void LScriptSource::WriteError(LTextWriter& out) const {
  if (!m_has_error) return;
  out.WriteText("Error: ");
  out.WriteText(m_error_word.View());
  out.WriteText(", Line ");
  out.WriteText(FormatULong(static_cast<unsigned long>(m_error_line) + 1));
  out.WriteText(", Char ");
  out.WriteText(FormatULong(m_error_column));
  out.AppendChar('\n');
}
