// Big-endian integers in byte buffers, as the wire, drag and file formats
// carry them: written and read byte by byte, whatever the machine's order.
// The caller bounds the buffer (4 or 8 bytes from the pointer).
// Any thread.
#pragma once

#include <cstdint>

inline void PutBigU32(uint8_t* out, uint32_t value) noexcept {
  for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<uint8_t>(value >> shift);
}

inline uint32_t GetBigU32(const uint8_t* in) noexcept {
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}

inline void PutBigU64(uint8_t* out, uint64_t value) noexcept {
  PutBigU32(out, static_cast<uint32_t>(value >> 32));
  PutBigU32(out + 4, static_cast<uint32_t>(value));
}

inline uint64_t GetBigU64(const uint8_t* in) noexcept { return (uint64_t{GetBigU32(in)} << 32) | GetBigU32(in + 4); }
