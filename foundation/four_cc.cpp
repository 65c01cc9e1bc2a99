#include "foundation/four_cc.h"

#include <algorithm>
#include <cstring>

uint32_t TextToFourCC(const char* text) noexcept {
  if (text == nullptr) return 0;
  return FourCC(std::string_view(text, strnlen(text, 4)));
}

LStr FourCCToText(uint32_t code) {
  char bytes[4];
  size_t length = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    if (c == 0) break;
    bytes[length++] = c;
  }
  size_t start = 0;
  while (start < length && bytes[start] == ' ') ++start;
  while (length > start && bytes[length - 1] == ' ') --length;
  return LStr(bytes + start, static_cast<uint32_t>(length - start));
}

uint32_t CopyU32(const uint8_t* bytes) noexcept {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

void CopyU32(uint32_t& value, const uint8_t* bytes) noexcept { value = CopyU32(bytes); }

uint8_t CopyToPStr(const char* text, std::span<uint8_t> out, uint8_t max) noexcept {
  if (out.empty()) return 0;
  size_t count = text ? std::strlen(text) : 0;
  count = std::min({count, size_t{max}, out.size() - 1});
  out[0] = static_cast<uint8_t>(count);
  if (count != 0) std::memcpy(out.data() + 1, text, count);
  return static_cast<uint8_t>(count);
}
