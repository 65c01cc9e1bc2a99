/*
 * Computes the reflected CRC-32 from a table built at compile time, and runs the same register as
 * a keystream to scramble and unscramble text. Both directions advance the register by k, so they
 * stay in step when they start from the same seed.
 */
#include "foundation/text/crc32.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

const std::array<uint32_t, 256>& Crc32Table() noexcept { return kCrcTable; }

void Crc32::Update(std::span<const uint8_t> bytes) noexcept {
  uint32_t reg = m_register;
  for (const uint8_t byte : bytes) reg = (reg >> 8) ^ kCrcTable[(reg ^ byte) & 0xFFu];
  m_register = reg;
}

uint32_t Crc32Of(std::span<const uint8_t> bytes) noexcept {
  Crc32 crc;
  crc.Init(0xFFFFFFFFu);
  crc.Update(bytes);
  return ~crc.Value();
}

void ScrambleText(std::string_view text, uint32_t seed, LTextWriter& out) {
  uint32_t reg = seed;
  for (const char c : text) {
    const uint32_t k = (reg & 0xFFu) ^ static_cast<uint8_t>(c);
    out.AppendChar(static_cast<char>(~k & 0xFFu));
    reg = (reg >> 8) ^ kCrcTable[k];
  }
}

void UnscrambleText(std::span<const uint8_t> bytes, uint32_t seed, LTextWriter& out) {
  uint32_t reg = seed;
  for (const uint8_t b : bytes) {
    // Recovers the k of ScrambleText. With seed 0, 'A' (0x41) gives k = 0x41 and is stored as
    // 0xBE; inverting 0xBE gives 0x41 again.
    const uint32_t k = ~static_cast<uint32_t>(b) & 0xFFu;
    out.AppendChar(static_cast<char>((reg & 0xFFu) ^ k));
    reg = (reg >> 8) ^ kCrcTable[k];
  }
}
