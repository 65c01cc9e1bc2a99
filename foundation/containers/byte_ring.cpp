/*
 * Splits each copy or read where the buffer ends, so wrapped bytes take two steps, and the mask
 * keeps indexes in range.
 */
#include "foundation/containers/byte_ring.h"

#include <algorithm>
#include <bit>
#include <cstring>

LByteRing::LByteRing(std::span<uint8_t> buffer) noexcept {
  if (buffer.empty()) return;
  // A 100-byte buffer gives a 64-byte ring with mask 63; the last 36 bytes stay unused.
  m_buffer = buffer.first(std::bit_floor(buffer.size()));
  m_mask = m_buffer.size() - 1;
}

size_t LByteRing::Put(std::span<const uint8_t> bytes) noexcept {
  if (m_buffer.empty() || bytes.empty()) return 0;
  if (bytes.size() > m_buffer.size()) bytes = bytes.last(m_buffer.size());
  // With size 8, write index 6 and 5 bytes, 2 go to the end, 3 to the start, and the index becomes
  // 3.
  const size_t first = std::min(bytes.size(), m_buffer.size() - m_write);
  std::memcpy(m_buffer.data() + m_write, bytes.data(), first);
  std::memcpy(m_buffer.data(), bytes.data() + first, bytes.size() - first);
  m_write = (m_write + bytes.size()) & m_mask;
  return bytes.size();
}

LByteRing::Pieces LByteRing::Span(size_t read_index, size_t count) const noexcept {
  if (m_buffer.empty()) return {};
  const size_t start = read_index & m_mask;
  count = std::min(count, m_buffer.size());
  const size_t first = std::min(count, m_buffer.size() - start);
  return {std::span<const uint8_t>(m_buffer).subspan(start, first),
          std::span<const uint8_t>(m_buffer).first(count - first)};
}
