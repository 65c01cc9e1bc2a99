/*
 * Text grows in the inline buffer until the text and its NUL no longer fit, then is copied once to
 * the heap block. Where the text lives follows from its length alone, so the length may change
 * only after the bytes are in place.
 */
#include "foundation/text/text_stream.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {
constexpr char kEmptyCStr[1] = {0};
}  // namespace

void LTextWriter::WriteCStr(const char* text) {
  if (text) Write(text, std::strlen(text));
}

const char* LTextStream::CStr() const noexcept {
  // Clear leaves old bytes in the buffers, so an empty text must not be read from them.
  if (m_length == 0) return kEmptyCStr;
  return IsOnHeap() ? m_heap.Data() : m_inline;
}

void LTextStream::Clear() noexcept {
  m_length = 0;
  m_error = 0;
}

void LTextStream::Reset() noexcept {
  Clear();
  m_heap.Free();
}

void LTextStream::Write(const char* bytes, size_t n) {
  // The sum is taken in 64 bits and counts the NUL, so it cannot wrap past the 32-bit length.
  const uint64_t need64 = uint64_t{m_length} + n + 1;
  if (need64 > UINT32_MAX) {
    m_error = kAllocFailed;
    return;
  }
  const uint32_t need = static_cast<uint32_t>(need64);
  // Bytes of this stream's own text on the heap (appending its own text) are
  // found again after the block has moved.
  const std::less_equal<const char*> at_or_before;
  const char* heap = m_heap.Data();
  const bool from_heap = IsOnHeap() && n != 0 && at_or_before(heap, bytes) &&
                         at_or_before(bytes + n, heap + m_length);
  const size_t heap_offset = from_heap ? static_cast<size_t>(bytes - heap) : 0;
  char* target;
  if (need <= m_inline_capacity) {
    target = m_inline;
  } else {
    if (!IsOnHeap()) {
      // Moving from the inline buffer: the heap's old contents do not matter.
      if (!m_heap.Reserve(need, need, false)) {
        m_error = kAllocFailed;
        return;
      }
      // The old NUL is not copied; the last line of Write sets a new one.
      std::memcpy(m_heap.Data(), m_inline, m_length);
    } else if (!m_heap.Reserve(need, need, true)) {
      m_error = kAllocFailed;
      return;
    }
    target = m_heap.Data();
    if (from_heap) bytes = target + heap_offset;
  }
  if (n != 0) std::memmove(target + m_length, bytes, n);
  m_length += static_cast<uint32_t>(n);
  target[m_length] = 0;
}

void LTextStream::AppendChar(char c) {
  // With 64 inline bytes, length 62 still fits here (NUL at 63); length 63 goes through Write to
  // the heap.
  if (m_length + 1 < m_inline_capacity) {
    m_inline[m_length++] = c;
    m_inline[m_length] = 0;
    return;
  }
  Write(&c, 1);
}

LCharBufSink::LCharBufSink(char* buffer, size_t capacity) noexcept
    : m_buffer(buffer), m_capacity(buffer ? capacity : 0) {
  if (m_capacity != 0) m_buffer[0] = '\0';
}

void LCharBufSink::Write(const char* bytes, size_t n) {
  // One byte is reserved for the NUL: capacity 4 with 2 bytes written leaves room for 1.
  const size_t room = m_capacity == 0 ? 0 : m_capacity - 1 - m_length;
  const size_t taken = std::min(n, room);
  if (taken < n) m_overflow = true;
  if (taken != 0) std::copy_n(bytes, taken, m_buffer + m_length);
  m_length += taken;
  if (m_capacity != 0) m_buffer[m_length] = '\0';
}
