// The drawing environment of a pane, gathered up the parent chain before the
// pane draws or measures: the window it is in, the platform surface of the
// current drawing pass (none outside one), the visible clip and the origin of
// the pane's coordinates, both in window coordinates, and the background
// colour behind the pane. A window's frame starts it; each inner frame moves
// the origin by its own top-left, narrows the clip to itself and puts in its
// own background when it has one.
// Main thread only.
#pragma once

#include "foundation/containers/handle.h"
#include "foundation/graphics/color_cache.h"
#include "platform/drawing/draw_context.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class LWindow;

struct LDrawEnv {
  LWindow* window = nullptr;
  platform::DrawContext* graphics = nullptr;
  CLRegion clip;  // null: nothing of the pane can be seen
  CLPoint origin;
  LHandle<LColor> background;
};
