// The framework's CRC-16: polynomial 0x1021, most significant bit first, no
// reflection and no final inversion, over one 256-entry table. Started at 0
// it is the CRC-16/XMODEM.
// Any thread; the table is a constant.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class Crc16 {
 public:
  // The register starts at 0.
  void Init() noexcept { m_register = 0; }
  // register = (register << 8) ^ table[(register >> 8) ^ byte], per byte.
  void Update(std::span<const uint8_t> bytes) noexcept;
  void Update(std::string_view text) noexcept {
    Update({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  uint16_t Value() const noexcept { return m_register; }

 private:
  uint16_t m_register = 0;
};

// The CRC-16 of a block, started at 0.
uint16_t Crc16Of(std::span<const uint8_t> bytes) noexcept;
