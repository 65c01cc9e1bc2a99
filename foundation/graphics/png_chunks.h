// Walking the chunks of PNG data: the 8-byte signature, then chunks of a
// big-endian length, a four-character type, the data and a CRC (skipped, not
// checked). Pictures come from resource files a user can replace, so every
// read is bounded by what the stream holds: a chunk whose length runs past the
// end still reports its type, and reading its data gives only the bytes that
// are there.
// The hot spot of a cursor picture sits in a private chunk 'hsPT': two
// big-endian 16-bit numbers, x then y.
// A reader is used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "foundation/four_cc.h"
#include "foundation/files/stream.h"

inline constexpr uint32_t kPngChunkHotSpot = FourCC("hsPT");

class LPngChunkReader {
 public:
  // Reads and checks the signature; any other start leaves the reader failed.
  explicit LPngChunkReader(LStrm& stream);

  // Moves to the next chunk; false at the end of the data or when failed.
  bool Next();
  bool Failed() const noexcept { return m_failed; }
  uint32_t Length() const noexcept { return m_length; }
  uint32_t Type() const noexcept { return m_type; }
  // Reads up to `out.size()` bytes of the current chunk's data (never past
  // its length or the end of the stream); the count read.
  uint64_t ReadData(std::span<uint8_t> out);

 private:
  LStrm& m_stream;
  uint64_t m_next = 0;
  uint64_t m_data = 0;
  uint32_t m_length = 0;
  uint32_t m_type = 0;
  bool m_failed = false;
};

struct LPngHotSpot {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const LPngHotSpot&, const LPngHotSpot&) = default;
};

// The hot spot of PNG data, from its first 'hsPT' chunk; (0, 0) when there
// is none or it holds fewer than four bytes.
LPngHotSpot ReadPngHotSpot(std::span<const uint8_t> png);
