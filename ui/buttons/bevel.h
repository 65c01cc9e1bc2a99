// Bevels and the bordered slots of the small controls.
// A bevel is a one-pixel outline in two colours: the top row and the left
// column in the first (the light side), the bottom row and the right column
// in the second; the second colour owns the top-right and bottom-left
// corners. A slot's border is a bevel one pixel outside the slot's rectangle:
// standard colour 2 (flag kSlotHighlight) or 3 over standard colour 4.
// Slots that can take the focus (editable or clearable) redraw their border
// band, as wide as a text field's frame band, when their state changes.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

// Slot flags (the slot's own flag byte).
constexpr uint32_t kSlotEditable = 0x1;
constexpr uint32_t kSlotHighlight = 0x2;  // also: clearable
constexpr uint32_t kSlotNoBorder = 0x4;
constexpr int32_t kSlotBandWidth = 4;  // the frame band of a text field

void DrawBevelFrame(LDrawContext& context, const CLRect& rect, const LHandle<LColorSpec>& first,
                    const LHandle<LColorSpec>& second);
// Inside its own graphics state.
void DrawSlotBorder(LDrawContext& context, const CLRect& rect, uint32_t flags);
// Adds the border band around `rect` to both regions when the flags make the
// slot editable or clearable; else leaves them alone.
void AddSlotBorderRegion(const CLRect& rect, uint32_t flags, CLRegion& redraw, CLRegion& erase);
