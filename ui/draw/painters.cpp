#include "ui/draw/painters.h"

#include <algorithm>
#include <cstdint>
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

void LImagePainter::Draw(LDrawContext& context) const {
  if (!image || !image->IsValid()) return;
  CLRect placed{0, 0, image->Width(), image->Height()};
  placed.Map(source, destination);
  LClipScope clip(context, CLRegion::Create(destination));
  context.DrawImage(*image, placed, draw_mode,
                    smooth ? platform::ImageQuality::kHigh : platform::ImageQuality::kDefault);
}

void LLine::Draw(LDrawContext& context) const {
  context.StrokeLine(start, end, static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)), color.Get(), draw_mode);
}
