/*
 * Paints bevelled outlines from four one-pixel fills, and collects the band around a slot that has
 * to be repainted when its state changes.
 */
#include "ui/buttons/bevel.h"

#include "ui/draw/fill_rect.h"

void DrawBevelFrame(LDrawContext& context, const CLRect& rect, const LHandle<LColorSpec>& first,
                    const LHandle<LColorSpec>& second) {
  if (rect.IsEmpty()) return;
  // The four strips meet without overlapping: for {0, 0, 10, 10} this one covers x 0 to 8 and
  // leaves the corner at x 9 to the right column.
  LFillRect(CLRect{rect.left, rect.top, rect.right - 1, rect.top + 1}, first).Draw(context);
  LFillRect(CLRect{rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1}, first).Draw(context);
  LFillRect(CLRect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, second).Draw(context);
  LFillRect(CLRect{rect.right - 1, rect.top, rect.right, rect.bottom - 1}, second).Draw(context);
}

void DrawSlotBorder(LDrawContext& context, const CLRect& rect, uint32_t flags) {
  LGStateScope state(context);
  CLRect outline = rect;
  outline.Inset(-1, -1);
  DrawBevelFrame(context, outline, LColorSpec::FromIndex((flags & kSlotHighlight) ? 2 : 3),
                 LColorSpec::FromIndex(4));
}

void AddSlotBorderRegion(const CLRect& rect, uint32_t flags, CLRegion& redraw, CLRegion& erase) {
  if ((flags & (kSlotEditable | kSlotHighlight)) == 0) return;
  CLRect outer = rect;
  outer.Inset(-kSlotBandWidth, -kSlotBandWidth);
  CLRegion band = CLRegion::Create(outer);
  // Cutting the slot out leaves only the ring around it, so the slot's own inside is not added.
  band.Subtract(rect);
  redraw.Union(band);
  erase.Union(band);
}
