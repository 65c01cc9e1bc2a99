// The character source a script compile reads from: bytes from a character
// reader, one byte of push-back, the line and column of the reading position,
// and the first error of the compile.
// A CR, or an LF that does not follow a CR, starts a new line; every other
// byte adds one to the column. Only the first error is kept, with the position
// at which it was reported.
// One thread; lives for one compile.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/lstr.h"

class LCharSrc;
class LTextWriter;

class LScriptSource {
 public:
  explicit LScriptSource(LCharSrc& reader) noexcept : m_reader(reader) {}
  LScriptSource(const LScriptSource&) = delete;
  LScriptSource& operator=(const LScriptSource&) = delete;

  // The pushed-back byte when there is one, else the next byte of the reader.
  // False at the end of the text.
  bool GetChar(uint8_t& c);
  // Pushes back the last byte read; one level only.
  void UngetChar() noexcept { m_pushed_back = m_have_last; }

  // Records `word` and the current position, unless an error is recorded.
  void Error(std::string_view word);
  // "Error: <word>, Line <line + 1>, Char <column>" and a newline, when an
  // error was recorded.
  void WriteError(LTextWriter& out) const;

  bool HasError() const noexcept { return m_has_error; }
  const LStr& ErrorWord() const noexcept { return m_error_word; }
  uint32_t ErrorLine() const noexcept { return m_error_line; }      // from 0
  uint32_t ErrorColumn() const noexcept { return m_error_column; }  // bytes read on that line
  uint32_t Line() const noexcept { return m_line; }
  uint32_t Column() const noexcept { return m_column; }

 private:
  LCharSrc& m_reader;
  uint8_t m_last = 0;
  bool m_have_last = false;
  bool m_pushed_back = false;
  uint32_t m_line = 0;
  uint32_t m_column = 0;
  bool m_has_error = false;
  uint32_t m_error_line = 0;
  uint32_t m_error_column = 0;
  LStr m_error_word;
};
