// Plain values the drawing and text interfaces share: integer pixel
// rectangles and points (platform/geometry.h), colours, and blend modes.
// Coordinates are integer pixels with the origin at the top left and y
// growing downwards; a rectangle's right and bottom are exclusive.
// A colour is either one of the desktop's system colours, which the backend
// resolves when it paints (so drawing follows the appearance the user chose),
// or explicit red, green, blue and alpha.
// Plain values: any thread.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace platform {

// The desktop colours a backend resolves at paint time (QPalette roles in the
// Qt backend).
enum class SystemColor : uint8_t {
  kNone,                    // not a system colour: the explicit RGBA holds
  kWindowBackground,        // the background of windows and dialogs
  kSelectedTextBackground,  // selected rows and text
  kFocusIndicator,          // focus rings and drop highlights
  kTextBackground,          // the background of text fields and lists
  kText,                    // ordinary text
  kSelectedText,            // text on the selection background
  kDisabledControlText,     // text of a disabled control
  kControlText,             // text of controls
  kSelectedControlText,     // text of a pressed or selected control
};

struct Color {
  SystemColor system = SystemColor::kNone;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  float alpha = 1.0f;

  static constexpr Color Rgb(uint8_t red, uint8_t green, uint8_t blue, float alpha = 1.0f) noexcept {
    return {SystemColor::kNone, red, green, blue, alpha};
  }
  static constexpr Color System(SystemColor system) noexcept { return {system, 0, 0, 0, 1.0f}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// How a paint combines with what is already there (the separable blend
// modes of the usual compositing model).
enum class BlendMode : uint8_t { kNormal, kDifference, kMultiply, kScreen };

}  // namespace platform
