/*
 * Computes a CRC-16 byte by byte from a table built at compile time; the register carries over
 * between Update calls, so feeding pieces gives the same value as feeding them joined.
 */
#include "foundation/text/crc16.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n << 8;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000u) ? (c << 1) ^ 0x1021u : c << 1;
    // The cast drops bits shifted past 16: n = 1 ends as 0x11021 and is stored as 0x1021.
    table[n] = static_cast<uint16_t>(c);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

}  // namespace

void Crc16::Update(std::span<const uint8_t> bytes) noexcept {
  uint16_t reg = m_register;
  for (const uint8_t byte : bytes) {
    reg = static_cast<uint16_t>((reg << 8) ^ kCrc16Table[((reg >> 8) ^ byte) & 0xFFu]);
  }
  m_register = reg;
}

uint16_t Crc16Of(std::span<const uint8_t> bytes) noexcept {
  Crc16 crc;
  crc.Update(bytes);
  return crc.Value();
}
