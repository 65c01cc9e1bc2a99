#include "foundation/text/encoding_readers.h"

#include <algorithm>
#include <cstring>

// ---- LStrmCharSrc ----

LStrmCharSrc::LStrmCharSrc(LStrm& stream) : m_stream(stream) {
  const uint64_t start = stream.Pos();
  uint8_t mark[3] = {};
  if (stream.Read(mark) != 3 || mark[0] != 0xEF || mark[1] != 0xBB || mark[2] != 0xBF) stream.SetPos(start);
}

bool LStrmCharSrc::GetChar(char& c) {
  uint8_t byte = 0;
  if (m_stream.Read({&byte, 1}) != 1) {
    c = 0;
    return false;
  }
  c = static_cast<char>(byte);
  return true;
}

void LStrmCharSrc::UngetChar() {
  if (m_stream.Pos() > 0) m_stream.SetPos(m_stream.Pos() - 1);
}

size_t LStrmCharSrc::Read(void* buffer, size_t n) {
  return static_cast<size_t>(m_stream.Read({static_cast<uint8_t*>(buffer), n}));
}

// ---- LLineReader ----

LLineReader::LLineReader(LStrm& stream, const LLegacyEncoding& encoding)
    : m_stream(stream), m_encoding(encoding), m_block_position(stream.Pos()) {}

LLineReader::~LLineReader() { m_stream.SetPos(m_block_position + m_cursor); }

bool LLineReader::GetChar(char& c) {
  while (m_converted_index >= m_converted_count) {
    if (!ConvertNext()) {
      c = 0;
      return false;
    }
  }
  m_mark_cursor = m_cursor;
  m_mark_index = m_converted_index;
  c = m_converted[m_converted_index++];
  return true;
}

void LLineReader::UngetChar() {
  m_cursor = m_mark_cursor;
  m_converted_index = m_mark_index;
}

bool LLineReader::ConvertNext() {
  const size_t unread = m_fill - m_cursor;
  if (unread == 0 || (m_fill == kBlockSize && unread < kLongestCharacter)) {
    if (!Refill()) return false;
  }
  const std::span<const uint8_t> rest(m_raw.data() + m_cursor, m_fill - m_cursor);
  const size_t length = std::clamp<size_t>(m_encoding.CharLength(rest), 1, rest.size());
  char32_t code_point;
  if (!m_encoding.ToUnicode(rest.first(length), code_point) || code_point > kMaxCodePoint ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = kReplacementChar;
  }
  std::string bytes;
  AppendUTF8Char(bytes, code_point);
  std::memcpy(m_converted.data(), bytes.data(), bytes.size());
  m_converted_count = bytes.size();
  m_converted_index = 0;
  m_cursor += length;
  return true;
}

bool LLineReader::Refill() {
  // Keep the unread tail; everything before it has been handed out.
  const size_t unread = m_fill - m_cursor;
  std::memmove(m_raw.data(), m_raw.data() + m_cursor, unread);
  m_block_position += m_cursor;
  m_mark_cursor -= std::min(m_mark_cursor, m_cursor);
  m_cursor = 0;
  m_fill = unread;
  m_stream.SetPos(m_block_position + m_fill);
  m_fill += static_cast<size_t>(m_stream.Read({m_raw.data() + m_fill, kBlockSize - m_fill}));
  return m_fill > 0;
}
