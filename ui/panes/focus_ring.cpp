#include "ui/panes/focus_ring.h"

#include "foundation/graphics/color_cache.h"

CLRegion LFocusRing::Area(const CLRect& frame) const {
  if (frame.IsEmpty()) return {};
  CLRect inset = frame;
  inset.Inset(m_inset, m_inset);
  CLRegion area = CLRegion::Create(frame);
  area.Xor(CLRegion::Create(inset));
  return area;
}

void LFocusRing::AddTo(CLRegion& redraw, CLRegion& erase, const CLRect& frame) const {
  const CLRegion area = Area(frame);
  redraw.Union(area);
  erase.Union(area);
}

void LFocusRing::Draw(LDrawContext& context, const CLRect& frame) const {
  const LHandle<LColor> color = LColor::FromIndex(kRingColor);
  context.FillRegion(Area(frame), color.Get(), 0);
}
