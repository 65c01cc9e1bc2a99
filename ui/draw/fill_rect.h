// A painter of one rectangle: the rectangle, a colour specification (none:
// opaque black) and a draw mode (1 difference, 2 multiply, 3 screen, any
// other value normal). Drawing fills the rectangle in the given context with
// that mode; the context's blend mode is normal again afterwards.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/geometry/rect.h"

class LFillRect {
 public:
  LFillRect() = default;
  LFillRect(const CLRect& rect, const LHandle<LColorSpec>& color, uint32_t draw_mode = 0)
      : rect(rect), color(color), draw_mode(draw_mode) {}

  void Draw(LDrawContext& context) const;

  CLRect rect;
  LHandle<LColorSpec> color;
  uint32_t draw_mode = 0;
};
