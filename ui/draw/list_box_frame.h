// The list-box frame adornment: the theme's list-box frame around a
// rectangle, drawn for the state flags of the thing it adorns.
// State flags: bit 0 the frame is shown, bit 1 the list is active, bit 2 it
// has the keyboard focus. Nothing is drawn unless bit 0 or bit 1 is set; the
// frame looks active with bit 1, and focused only with bits 1 and 2 together
// (a list that is not active never shows the focus ring).
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/draw/draw_context.h"
#include "ui/geometry/rect.h"

class LListBoxFrame {
 public:
  static constexpr uint32_t kShown = 1u << 0;
  static constexpr uint32_t kActive = 1u << 1;
  static constexpr uint32_t kFocused = 1u << 2;
  // The kind every list-box frame adornment answers.
  static constexpr int32_t kKind = 3;

  int32_t Kind() const noexcept { return kKind; }
  // Draws the frame when the flags ask for one.
  void Draw(LDrawContext& context, const CLRect& rect, uint32_t flags) const;
  // Draws the frame whatever the flags, in the state they give.
  void DrawFrame(LDrawContext& context, const CLRect& rect, uint32_t flags) const;
};
