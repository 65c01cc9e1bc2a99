// A byte ring over a caller's buffer whose size is a power of two: the write
// index runs modulo the size (mask = size - 1). Put copies bytes in, wrapping
// at the end; Span gives the one or two contiguous pieces that hold a count
// of bytes from a read index. The ring keeps no read index of its own: each
// reader keeps one, so several readers can share a ring. Whether a reader has
// fallen behind by more than the size is the caller's business.
// One writer; readers on other threads synchronise with it themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class LByteRing {
 public:
  struct Pieces {
    std::span<const uint8_t> first;
    std::span<const uint8_t> second;  // empty unless the bytes wrap
  };

  // `buffer.size()` must be a power of two (else the ring uses the largest
  // power of two it holds); an empty buffer makes a ring that holds nothing.
  explicit LByteRing(std::span<uint8_t> buffer) noexcept;

  size_t Size() const noexcept { return m_mask + (m_buffer.empty() ? 0 : 1); }
  size_t Mask() const noexcept { return m_mask; }
  size_t WriteIndex() const noexcept { return m_write; }
  void SetWriteIndex(size_t index) noexcept { m_write = index & m_mask; }
  // Copies `bytes` at the write index, wrapping at the end, and advances it.
  // At most Size() bytes are taken (the last ones); returns the count taken.
  size_t Put(std::span<const uint8_t> bytes) noexcept;
  // The bytes from `read_index` (taken modulo the size), `count` of them at
  // most Size(): one piece, or two when they wrap.
  Pieces Span(size_t read_index, size_t count) const noexcept;
  // Bytes written since `read_index`, modulo the size.
  size_t Used(size_t read_index) const noexcept { return (m_write - read_index) & m_mask; }

 private:
  std::span<uint8_t> m_buffer;
  size_t m_mask = 0;
  size_t m_write = 0;
};
