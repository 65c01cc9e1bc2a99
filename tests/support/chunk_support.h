// Chunk bytes for tests that hand a window its document chunks: the inner
// chunks wrapped in one parent chunk ('MDUI', a big-endian length), as a
// document holds them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

namespace chunk_test {

// `inner` inside a parent chunk; its length fits the last length byte, as the
// tests' chunks are short.
inline std::vector<uint8_t> InParentChunk(std::span<const uint8_t> inner) {
  // Sized once, then filled: GCC 12 at -O2 reports a false -Warray-bounds
  // and -Wstringop-overread in its inlined std::vector range insert when
  // the inner bytes are appended to the eight-byte header vector.
  std::vector<uint8_t> bytes(8 + inner.size());
  const uint8_t header[] = {'M', 'D', 'U', 'I', 0, 0, 0, static_cast<uint8_t>(inner.size())};
  std::copy(std::begin(header), std::end(header), bytes.begin());
  std::copy(inner.begin(), inner.end(), bytes.begin() + 8);
  return bytes;
}

}  // namespace chunk_test
