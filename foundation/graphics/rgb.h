// A colour as three bytes, red, green and blue.
// Setting from wider values saturates each component at 255.
// A plain value: any thread.
#pragma once

#include <cstdint>

struct LRGB {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  static constexpr uint8_t Saturate(unsigned value) noexcept {
    return value > 255u ? uint8_t{255} : static_cast<uint8_t>(value);
  }
  static constexpr LRGB Make(unsigned red, unsigned green, unsigned blue) noexcept {
    return {Saturate(red), Saturate(green), Saturate(blue)};
  }
  constexpr void Set(unsigned r, unsigned g, unsigned b) noexcept { *this = Make(r, g, b); }
  static constexpr bool Equals(const LRGB& a, const LRGB& b) noexcept { return a == b; }
  friend constexpr bool operator==(const LRGB&, const LRGB&) noexcept = default;
};
