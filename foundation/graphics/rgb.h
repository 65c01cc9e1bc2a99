// A colour as three bytes, red, green and blue.
// Setting from wider values saturates each component at 255. The colour
// panel's four sRGB components (0.0 to 1.0) convert to and from it here,
// rounding to the nearest byte; values outside the range are clamped.
// A plain value: any thread.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/panels/color_panel.h"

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

// The panel colour of `rgb`, with `alpha` (0.0 to 1.0).
constexpr platform::PanelColor ToPanelColor(const LRGB& rgb, float alpha = 1.0f) noexcept {
  return {rgb.red / 255.0f, rgb.green / 255.0f, rgb.blue / 255.0f, alpha};
}

inline uint8_t PanelComponentToByte(float value) noexcept {
  if (!(value > 0.0f)) return 0;  // NaN too
  if (value >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(value * 255.0f));
}

inline LRGB FromPanelColor(const platform::PanelColor& color) noexcept {
  return {PanelComponentToByte(color.red), PanelComponentToByte(color.green), PanelComponentToByte(color.blue)};
}
