// Plain values the drawing and text interfaces share: integer pixel
// rectangles and points (platform/drawing/geometry.h), colours, blend modes and path
// outlines.
// Coordinates are integer pixels with the origin at the top left and y
// growing downwards; a rectangle's right and bottom are exclusive.
// A colour is either one of the desktop's system colours, which the backend
// resolves when it paints (so drawing follows the appearance the user chose),
// or explicit red, green, blue and alpha.
// Plain values: any thread.
#pragma once

#include <cstdint>

#include "platform/drawing/geometry.h"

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

// How a picture drawn at another size is resampled: the backend's everyday
// smoothing, or the best it has (a reduced picture averaged over all of its
// pixels).
enum class ImageQuality : uint8_t { kDefault, kHigh };

// One step of a path outline: start a new figure at a point, a straight line
// to a point, a closed ellipse inscribed in a rectangle, or the current
// figure closed back to its start. A path fills by the non-zero winding rule.
struct PathElement {
  enum class Kind : uint8_t { kMoveTo, kLineTo, kEllipse, kClose };

  Kind kind = Kind::kMoveTo;
  Point point;  // kMoveTo, kLineTo
  Rect rect;    // kEllipse
  friend bool operator==(const PathElement&, const PathElement&) = default;
};

// How pixels lie in memory. Multi-byte pixels are native-endian words.
enum class PixelFormat : uint8_t {
  kArgb32Premultiplied,  // 32-bit 0xAARRGGBB, colour premultiplied by alpha
  kRgb32,                // 32-bit 0xffRRGGBB, the top byte ignored
  kRgb555,               // 16-bit 0b0RRRRRGGGGGBBBBB, the top bit ignored
  kGrey8,                // one byte of grey level
};

constexpr int32_t BitsPerPixel(PixelFormat format) noexcept {
  switch (format) {
    case PixelFormat::kRgb555: return 16;
    case PixelFormat::kGrey8: return 8;
    default: return 32;
  }
}

// Rows of pixels someone else owns, top row first; each row starts
// `bytes_per_row` bytes after the one before. `pixels` is writable for a
// drawing surface and read only for an image being drawn.
struct PixelBuffer {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes_per_row = 0;
  PixelFormat format = PixelFormat::kArgb32Premultiplied;

  bool IsEmpty() const noexcept { return pixels == nullptr || width <= 0 || height <= 0; }
};

}  // namespace platform
