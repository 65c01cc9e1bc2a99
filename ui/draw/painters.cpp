#include "ui/draw/painters.h"

#include <vector>

void LRegionFill::Fill(LDrawContext& context) const {
  context.FillRegion(region, color.Get(), draw_mode);
}

CLRegion LRectFrame::Area() const {
  if (rect.IsEmpty()) return {};
  CLRect inner = rect;
  inner.Inset(inset.x, inset.y);
  CLRegion area = CLRegion::Create(rect);
  if (!inner.IsEmpty()) area.Subtract(inner);
  return area;
}

void LRectFrame::Draw(LDrawContext& context) const {
  LRegionFill(Area(), color, draw_mode).Fill(context);
}

void LRectListFill::Draw(LDrawContext& context) const {
  if (rects.empty()) return;
  CLRegion area;
  for (const CLRect& rect : rects) {
    if (!rect.IsEmpty()) area.Union(rect);
  }
  context.FillRegion(area, color.Get(), draw_mode);
}
