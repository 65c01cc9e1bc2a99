#include "ui/draw/list_box_frame.h"

void LListBoxFrame::Draw(LDrawContext& context, const CLRect& rect, uint32_t flags) const {
  if ((flags & (kShown | kActive)) == 0) return;
  DrawFrame(context, rect, flags);
}

void LListBoxFrame::DrawFrame(LDrawContext& context, const CLRect& rect, uint32_t flags) const {
  const bool active = (flags & kActive) != 0;
  context.DrawListBoxFrame(rect, active, active && (flags & kFocused) != 0);
}
