/*
 * Turns an offset into a negative top for the first child, so the frame cuts off its upper part.
 */
#include "ui/frames/offset_frame.h"

COffsetFrame::COffsetFrame(LPane* parent) : LFrame(parent, parent) {}

LPane* COffsetFrame::FirstChild() const noexcept { return static_cast<LPane*>(Children().First()); }

void COffsetFrame::PlaceChild() {
  LPane* const child = FirstChild();
  if (!child) return;
  const CLRect area = LocalArea();
  // Offset 30 in a 200 by 100 frame gives top -30 and bottom 70; negating in 64 bits keeps the
  // unsigned offset from wrapping.
  const int32_t top = Saturate32(-int64_t{m_offset});
  child->SetFrame({0, top, area.right, Saturate32(int64_t{top} + area.bottom)});
}

void COffsetFrame::SetOffset(uint32_t offset) {
  if (offset == m_offset) return;
  m_offset = offset;
  PlaceChild();
}

void COffsetFrame::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  // A pure move needs nothing, as child coordinates are relative to the frame.
  if (!old_frame.SameSize(Frame())) PlaceChild();
}

int32_t COffsetFrame::PrefWidth(int32_t hint) {
  LPane* const child = FirstChild();
  return child ? child->PrefWidth(hint) : LFrame::PrefWidth(hint);
}
