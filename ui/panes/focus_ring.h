// The focus ring of a pane: a band along the pane's frame, inside it for a
// positive inset and around it for a negative one, as wide as the inset's
// magnitude. The band is the XOR of the frame and the frame inset by the
// inset (so an inset of 3 gives a band 3 pixels wide inside the frame, -3 a
// band 3 pixels wide around it). The pane's frame draws it after the pane,
// in standard colour 5 (the focus indicator).
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/draw/draw_context.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class LFocusRing {
 public:
  static constexpr uint32_t kRingColor = 5;  // standard colour of the ring

  explicit LFocusRing(int32_t inset) noexcept : m_inset(inset) {}

  int32_t Inset() const noexcept { return m_inset; }
  // The band for a frame; null for an empty frame or a zero inset.
  CLRegion Area(const CLRect& frame) const;
  // Adds the band to an area to redraw and an area to erase.
  void AddTo(CLRegion& redraw, CLRegion& erase, const CLRect& frame) const;
  void Draw(LDrawContext& context, const CLRect& frame) const;

 private:
  int32_t m_inset;
};
