/*
 * Writes the script text that sizes and centres a pane, building the placement from the virtual
 * width and height texts.
 */
#include "script/control_layout_text.h"

#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"

void LPlaceHelper::WidthText(uint32_t pane, LTextWriter& out) const {
  LStr text;
  FormatText(text, "wp(%0)", {FormatULong(pane).View()});
  out.WriteText(text.View());
}

void LPlaceHelper::HeightText(uint32_t pane, LTextWriter& out) const {
  LStr text;
  FormatText(text, "hp(%0)", {FormatULong(pane).View()});
  out.WriteText(text.View());
}

void LPlaceHelper::PlaceText(uint32_t pane, LTextWriter& out) const {
  LInlineTextStream width;
  LInlineTextStream height;
  WidthText(pane, width);
  HeightText(pane, height);
  LStr text;
  // The width is used twice, so w1 holds it: pane 7 gives
  // "w1=wp(7);PlaceSize(7,hc-w1/2,t1,w1,hp(7));".
  FormatText(text, "w1=%1;PlaceSize(%0,hc-w1/2,t1,w1,%2);", {FormatULong(pane).View(), width.View(), height.View()});
  out.WriteText(text.View());
}
