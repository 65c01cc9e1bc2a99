// The CRC-32 checksum, and the scrambler of stored secrets (preference
// passwords, parameter lists) that runs the CRC register as a keystream.
// CRC-32 is the reflected form (polynomial 0xEDB88320) over one shared
// 256-entry table; Init and Update apply no inversion, callers choose the
// initial and final values (all ones and a final inversion give the usual
// CRC-32). The scrambler runs the same table as a keystream generator fed by
// its own output, so the text is hidden from casual reading, not protected.
// Any thread; the table is a constant.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/text/text_stream.h"

// The shared table of the reflected CRC-32 (polynomial 0xEDB88320); the peer
// network derives its keystream from the same table.
const std::array<uint32_t, 256>& Crc32Table() noexcept;

class Crc32 {
 public:
  void Init(uint32_t initial) noexcept { m_register = initial; }
  // register = (register >> 8) ^ table[(register ^ byte) & 0xFF], per byte.
  void Update(std::span<const uint8_t> bytes) noexcept;
  void Update(std::string_view text) noexcept {
    Update({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  uint32_t Value() const noexcept { return m_register; }

 private:
  uint32_t m_register = 0;
};

// The usual CRC-32 of a block: all ones in, inverted out.
uint32_t Crc32Of(std::span<const uint8_t> bytes) noexcept;

// Writes one byte per text byte: k = (register & 0xFF) ^ c, the byte is ~k,
// register = (register >> 8) ^ table[k]; the register starts at the seed.
void ScrambleText(std::string_view text, uint32_t seed, LTextWriter& out);
// The reverse, over stored bytes (which may hold NUL bytes).
void UnscrambleText(std::span<const uint8_t> bytes, uint32_t seed, LTextWriter& out);
