/*
 * Builds the layout scripts by asking each item, in order, for its width, height and placement
 * text, and creates the panes through the derived class. Items must be appended before
 * BuildLayout, because the scripts are made from the items present at that moment.
 */
#include "equipment/definitions/eq_ctl_desc.h"

#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"
#include "ui/panes/pane.h"

void CEqCtlDesc::BuildLayout(uint32_t first_pane) {
  m_first_pane = first_pane;
  m_variables = LStr("hspc=kItemHSpc-2;vspc=kItemVSpc-1;");

  LInlineTextStream size;
  size.WriteText("cw=spc+max(");
  for (size_t i = 0; i < m_items.size(); ++i) {
    m_items[i]->WidthText(first_pane + static_cast<uint32_t>(i), size);
    size.WriteText(",");
  }
  // The 0 completes the list after the last comma, and keeps max() with an argument when there are
  // no items.
  size.WriteText("0) + hspc;ch=vspc+");
  for (size_t i = 0; i < m_items.size(); ++i) {
    m_items[i]->HeightText(first_pane + static_cast<uint32_t>(i), size);
    size.WriteText("+vspc+");
  }
  size.WriteText("0;pp(0,0,0,cw,ch);");
  m_size = LStr(size.View());

  LInlineTextStream place;
  place.WriteText("hc = w(0) / 2; t1 = vspc;");
  for (size_t i = 0; i < m_items.size(); ++i) {
    const uint32_t pane = first_pane + static_cast<uint32_t>(i);
    m_items[i]->PlaceText(pane, place);
    // Each item moves t1 below its own pane, so the next placement text starts from there; item
    // order is therefore the order down the column.
    place.WriteText("t1=b(");
    place.WriteText(FormatULong(pane).View());
    place.WriteText(")+vspc;");
  }
  m_place = LStr(place.View());
}

std::vector<std::unique_ptr<LPane>> CEqCtlDesc::CreatePanes(LPane* parent) const {
  std::vector<std::unique_ptr<LPane>> panes;
  panes.reserve(m_items.size());
  for (size_t i = 0; i < m_items.size(); ++i) panes.push_back(CreateItemPane(i, parent));
  return panes;
}
