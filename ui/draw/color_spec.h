// The colour specification panes keep: a standard-colour index, or
// kExplicitRGB with red, green and blue bytes. Specifications are shared,
// counted objects; a null handle means "no colour" (the painter's default).
// Standard colours are the drawing layer's (draw_context.h): 0 to 2 window
// background, 3 selection background, 4 and 5 focus indicator, 6 text
// background, 7 text; any other index paints its RGB bytes.
// Main thread only (like all drawing).
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/color_cache.h"
#include "foundation/graphics/rgb.h"

class LColorSpec final : public LHandleData {
 public:
  static constexpr uint32_t kExplicitRGB = 255;

  // A standard colour with RGB zero.
  static LHandle<LColorSpec> FromIndex(uint32_t index);
  // Explicit RGB (index kExplicitRGB).
  static LHandle<LColorSpec> FromRGB(uint8_t red, uint8_t green, uint8_t blue);

  // Two null handles are equal; a null and a non-null one are not; else the
  // index and the RGB bytes decide.
  static bool Equals(const LHandle<LColorSpec>& a, const LHandle<LColorSpec>& b) noexcept;

  // The shared colour the specification paints with: the indexed colour, or
  // the RGB colour for kExplicitRGB; null for a null handle.
  static LHandle<LColor> ToColor(const LHandle<LColorSpec>& desc);

  uint32_t Index() const noexcept { return m_index; }
  LRGB Rgb() const noexcept { return m_rgb; }

 private:
  LColorSpec(uint32_t index, LRGB rgb) noexcept : m_index(index), m_rgb(rgb) {}

  const uint32_t m_index;
  const LRGB m_rgb;
};
