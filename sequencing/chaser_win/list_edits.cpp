/*
 * Turns the Edit menu's commands into calls on the list's own virtuals, so that a list supplies
 * only its payload, its removal and its paste. The selection gates Copy, Cut and Delete in the
 * ready pass, while Paste depends on the clipboard offering m_type.
 */
#include "sequencing/chaser_win/list_edits.h"

#include "ui/lists/list_pane.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

bool CChsListEdits::Copy() {
  LScrap* clipboard = LScrap::Current();
  LHandle<LScrapData> payload = CopyPayload();
  if (!clipboard || !payload) return false;
  clipboard->Put(LHandle<LScrapProvider>(payload.Get()));
  // Asks the clipboard instead of assuming the Put landed; Cut relies on this answer before it
  // removes rows.
  return clipboard->HasType(m_type);
}

void CChsListEdits::Cut() {
  if (!HasSelection() || !Copy()) return;
  RemoveSelected(m_cut_action);
}

void CChsListEdits::DeleteSelected() { RemoveSelected(m_delete_action); }

void CChsListEdits::ReadyEditCommands(LMenuBar& bar) const {
  if (HasSelection()) {
    bar.EnableCommand(LStdCmd_Copy);
    bar.EnableCommand(LStdCmd_Cut);
    bar.EnableCommand(LStdCmd_Delete);
  }
  LScrap* clipboard = LScrap::Current();
  if (CanPaste() && clipboard && clipboard->HasType(m_type)) bar.EnableCommand(LStdCmd_Paste);
}

bool CChsListEdits::DoEditCommand(const LMenuItem& item) {
  if (item.HasCommand(LStdCmd_Copy)) Copy();
  else if (item.HasCommand(LStdCmd_Cut)) Cut();
  else if (item.HasCommand(LStdCmd_Delete)) DeleteSelected();
  else if (item.HasCommand(LStdCmd_Paste)) Paste();
  else return false;
  return true;
}

std::vector<uint32_t> SelectedListRows(const LListPane& list) {
  std::vector<uint32_t> rows;
  for (int32_t row = 0; row < list.Rows(); ++row) {
    // Rows are tested from the top down, which makes the result ascending and free of duplicates.
    if (list.Selection().Contains({0, row})) rows.push_back(static_cast<uint32_t>(row));
  }
  return rows;
}
