// A shared path outline: figures of straight lines and ellipses, filled by
// the non-zero winding rule. Handles share one outline; every operation on a
// null handle does nothing (bounds: all zero).
// Coordinates are the integer pixel grid: a point is a corner between pixels,
// so a closed figure through (0, 0), (4, 0), (4, 4), (0, 4) covers 4 x 4
// pixels exactly. The bounds are the smallest rectangle holding every point
// and every ellipse's rectangle.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/graphics/color_cache.h"
#include "platform/drawing/draw_types.h"
#include "ui/draw/draw_context.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class LPath final : public LHandleData {
 public:
  // Puts a new empty outline into the handle.
  static void Create(LHandle<LPath>& path);
  static void MoveTo(const LHandle<LPath>& path, CLPoint point);
  static void LineTo(const LHandle<LPath>& path, CLPoint point);
  // Closes the current figure back to its start.
  static void Close(const LHandle<LPath>& path);
  static void AddEllipseInRect(const LHandle<LPath>& path, const CLRect& rect);
  // Appends the other outline's figures (a path may add itself).
  static void AddPath(const LHandle<LPath>& path, const LHandle<LPath>& other);
  static CLRect Bounds(const LHandle<LPath>& path);
  // A region of the bounds; null for a null handle or empty bounds.
  static CLRegion BoundsRegion(const LHandle<LPath>& path);
  // Fills the outline with the colour (null: opaque black) and draw mode.
  static void Fill(const LHandle<LPath>& path, LDrawContext& context, const LColor* color,
                   uint32_t draw_mode);

  std::span<const platform::PathElement> Elements() const noexcept { return m_elements; }

 private:
  std::vector<platform::PathElement> m_elements;
};
