/*
 * Walks a byte range with one cursor that moves forward on each read and steps back no further
 * than the start. GetChar stops at a NUL, while both Read methods go by the end of the range alone
 * and carry NUL bytes along.
 */
#include "foundation/text/char_src.h"

#include <cstring>

namespace {
constexpr char kEmptyRange[1] = {0};  // where an empty source points
}  // namespace

void LCharSrc::SetRange(const void* data, size_t length) noexcept {
  if (data == nullptr || length == 0) {
    m_start = kEmptyRange;
    length = 0;
  } else {
    m_start = static_cast<const char*>(data);
  }
  m_cursor = m_start;
  m_end = m_start + length;
}

bool LCharSrc::GetChar(char& c) {
  if (m_cursor >= m_end || *m_cursor == 0) {
    c = 0;
    return false;
  }
  c = *m_cursor++;
  return true;
}

void LCharSrc::UngetChar() {
  if (m_cursor > m_start) --m_cursor;
}

size_t LCharSrc::Read(void* buffer, size_t n) {
  const size_t count = n < Remaining() ? n : Remaining();
  // memcpy must not be handed a null buffer even for zero bytes, so an empty read skips it.
  if (count != 0) std::memcpy(buffer, m_cursor, count);
  m_cursor += count;
  return count;
}

size_t LCharSrc::ReadEachChar(void* buffer, size_t n) {
  char* out = static_cast<char*>(buffer);
  size_t stored = 0;
  char c = 0;
  while (stored < n && GetChar(c)) out[stored++] = c;
  return stored;
}

size_t LRangeSrc::Read(const char*& pointer) noexcept {
  pointer = m_cursor;
  const size_t count = Remaining();
  m_cursor = m_end;
  return count;
}
