#include "ui/draw/fill_rect.h"

void LFillRect::Draw(LDrawContext& context) const {
  const LHandle<LColor> paint = LColorSpec::ToColor(color);
  context.FillRect(rect, paint.Get(), draw_mode);
}
