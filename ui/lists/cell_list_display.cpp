#include "ui/lists/cell_list_display.h"

#include "ui/panes/text_pane.h"

void SetListDisplayFlag(CCellListPane& list, uint8_t flag) {
  if (flag == list.m_display_flag) return;
  list.m_display_flag = flag;
  const int32_t width = list.PrefWidth(0);
  list.PrepareAllCells();
  list.SetCellSize(width, Saturate32(list.Frame().Height()));
  if (LPane* const parent = list.ParentPane()) LMessage(LPane_Pref, &list, parent).Send();
}

CLPoint GetCellTextBaselines(CCellListPane& list) {
  int32_t baselines[2] = {0, 0};
  CCellFrame* const cell = list.PrototypeCell();
  if (!cell) return {};
  size_t found = 0;
  for (LPane& pane : cell->Children().Items<LPane>()) {
    auto* const text = dynamic_cast<LTextPane*>(&pane);
    if (!text) continue;
    baselines[found] = SaturatingAdd(text->Frame().top, text->PrefHeight(LTextPane::kHintBaseline));
    if (++found == 2) break;
  }
  return {baselines[0], baselines[1]};
}
