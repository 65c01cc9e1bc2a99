// Four-character codes and byte-order helpers.
// A code holds up to four characters, the first in the most significant
// byte; its text form drops leading blanks, cuts trailing blanks and ends at
// a NUL byte. Code 0 stands for "no code", and the empty text is its text.
// Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/text/lstr.h"

// The code of a literal such as FourCC("LAYO"); a shorter text is padded
// with blanks, the empty text gives 0.
constexpr uint32_t FourCC(std::string_view text) noexcept {
  if (text.empty()) return 0;
  uint32_t code = 0;
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t byte = i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
    code = (code << 8) | byte;
  }
  return code;
}

// The first up to four bytes of a C text (blanks fill the missing places);
// a null or empty text gives 0.
uint32_t TextToFourCC(const char* text) noexcept;
// The code's text form (see above).
LStr FourCCToText(uint32_t code);

constexpr bool Equal4CC(uint32_t a, uint32_t b) noexcept { return a == b; }

// Four bytes taken as they are, in memory order.
uint32_t CopyU32(const uint8_t* bytes) noexcept;
void CopyU32(uint32_t& value, const uint8_t* bytes) noexcept;

constexpr uint16_t SwapU16(uint16_t value) noexcept {
  return static_cast<uint16_t>((value >> 8) | (value << 8));
}
constexpr uint32_t SwapU32(uint32_t value) noexcept {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// A length-prefixed copy: out[0] = the count of bytes copied, which is the
// text's length cut to `max`, to 255 and to the room after out[0]; the bytes
// follow. Returns the count. A null text copies nothing.
uint8_t CopyToPStr(const char* text, std::span<uint8_t> out, uint8_t max) noexcept;
