#include "ui/numeric/ctl_separator_item.h"

#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"

void CCtlSeparatorItem::PlaceText(uint32_t pane, LTextWriter& out) const {
  LInlineTextStream height;
  HeightText(pane, height);
  LStr text;
  FormatText(text, "PlaceSize(%0,2,t1,hc+hc-2,%1);", {FormatULong(pane).View(), height.View()});
  out.WriteText(text.View());
}

std::unique_ptr<LPane> CCtlSeparatorItem::CreatePane(LPane* panel) const {
  return std::make_unique<CSeparatorPane>(panel);
}
