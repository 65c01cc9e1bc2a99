/*
 * Edits the merge modes of an equipment record in a modal list and writes them straight into the
 * record as they are chosen. A pop-up change arrives in the list's Handle, which finds the row,
 * gathers the selected rows and passes both to ApplyMergeMode. Value changes announced by the
 * record's root owner come back through Heard, which updates the row concerned. The window owns
 * the list, shows it through the scroll frame and gives its row count and cell height to the
 * layout.
 */
#include "equipment/window/eq_merge_win.h"

#include <algorithm>

#include "equipment/model/eq_merge_records.h"
#include "foundation/res/res_chain.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_calc.h"
#include "ui/layout/layout_script.h"

namespace {

constexpr uint32_t kMergeTitleText = 0;
constexpr uint32_t kMergeButtonText = 1;
constexpr int32_t kMergeModeCount = 4;

int32_t MergeItemCount(const LRec& merge) { return static_cast<int32_t>(merge.ItemCount(kEqmsControls)); }

void SetMergeMode(LRec& merge, int32_t row, uint8_t mode) {
  // The test for a negative row comes before the cast to unsigned, which would turn -1 into a huge
  // index.
  if (row < 0 || row >= MergeItemCount(merge)) return;
  LRec* control = merge.Item(kEqmsControls, static_cast<uint32_t>(row));
  // Writing only a differing mode spares the listeners a change that changes nothing.
  if (control && control->GetU8(kEqmcMode) != mode) LRecRef(control).SetU8(nullptr, kEqmcMode, mode);
}

}  // namespace

// With rows 1, 2 and 5 selected, a change in row 2 sets all three, while a change in row 3 sets
// row 3 alone. An empty selection also takes the single-row path.
void ApplyMergeMode(LRec& merge, int32_t row, uint8_t mode, std::span<const int32_t> selected_rows) {
  if (std::find(selected_rows.begin(), selected_rows.end(), row) == selected_rows.end()) {
    SetMergeMode(merge, row, mode);
    return;
  }
  for (const int32_t selected : selected_rows) SetMergeMode(merge, selected, mode);
}

// ---- Cell

CEqMergeCell::CEqMergeCell(CCellListPane* list) : CCellFrame(list), m_name(this, this), m_mode(this) {
  m_name.SetFont(LFont(platform::FontKind::kSmallSystem));
  LStrListResRef modes;
  modes.Open(LResKey(kEqMergeCellName), nullptr, kResTypeStrings);
  // Items are added in mode order, so an item's index is the very value stored in the record;
  // LoadCell and Handle use it without a conversion.
  for (int32_t mode = 0; mode < kMergeModeCount; ++mode) m_mode.AddItem(modes.GetString(static_cast<uint32_t>(mode)).View());
  LStrListResRef layout;
  layout.Open(LResKey(kEqMergeCellName), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CEqMergeCell::~CEqMergeCell() = default;

// ---- List

CEqMergeList::CEqMergeList(LHandler* owner, LPane* parent, LRec& merge)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, true, false),
      m_merge(merge),
      m_owner_notifier(merge.RootOwner()) {
  InsertColumns(0, 1);
  // One row per control in record order, so a row number doubles as the item index.
  InsertRows(0, MergeItemCount(m_merge));
  PrototypeCell();
  if (m_owner_notifier) m_owner_notifier->AddListener(this, &CEqMergeList::Heard);
}

CEqMergeList::~CEqMergeList() {
  // Mirrors the registration in the constructor; without it the notifier would keep a pointer to a
  // destroyed list.
  if (m_owner_notifier) m_owner_notifier->RemoveListener(this, &CEqMergeList::Heard);
}

std::unique_ptr<CCellFrame> CEqMergeList::CreateCell() { return std::make_unique<CEqMergeCell>(this); }

bool CEqMergeList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y < 0 || position.y >= MergeItemCount(m_merge)) return false;
  const LRec* control = m_merge.Item(kEqmsControls, static_cast<uint32_t>(position.y));
  if (!control) return false;
  // The cast relies on CreateCell making nothing but CEqMergeCell frames.
  auto& cell = static_cast<CEqMergeCell&>(frame);
  cell.Name().SetText(control->GetString(kEqmcName).View());
  cell.Mode().Select(control->GetU8(kEqmcMode));
  return true;
}

LMessage CEqMergeList::Handle(const LMessage& in) {
  if (in.Is(LPopupList_Changed)) {
    CLPoint position;
    auto* cell = static_cast<CEqMergeCell*>(FindCellOf(in.Origin(), &position));
    if (cell && in.Origin() == &cell->Mode() && position.y >= 0 && position.y < MergeItemCount(m_merge)) {
      // The rows are copied before the first write, so updates set off by the record edits cannot
      // disturb the set being applied.
      std::vector<int32_t> selected;
      for (int32_t row = 0; row < Rows(); ++row) {
        if (Selection().Contains(CLPoint{0, row})) selected.push_back(row);
      }
      // Clamping comes before the narrowing: -1 becomes 0 here, where a bare cast to uint8_t would
      // give 255.
      const int32_t mode = std::clamp(cell->Mode().GetSelection(), 0, kMergeModeCount - 1);
      ApplyMergeMode(m_merge, position.y, static_cast<uint8_t>(mode), selected);
      return LMessage::Empty();
    }
  }
  return CCellListPane::Handle(in);
}

void CEqMergeList::Heard(void* context, LRecChange& change) {
  auto* self = static_cast<CEqMergeList*>(context);
  if (change.kind != LRecChangeKind::kValue || !change.record) return;
  // The notifier belongs to the root owner, so changes of other records can arrive too; only
  // direct children of this merge record have a row here.
  if (!change.record->Is(kEqMergeClass, kEqMergeControlType) || change.record->Parent() != &self->m_merge) return;
  self->UpdateCell({0, change.record->ListIndex()});
}

// ---- Window

CEqMergeWin::CEqMergeWin(LHandler* owner, LPane* parent, LRec& merge)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_button(this),
      m_scroll(this, this, LScrollFrame::kVerticalBar, false) {
  m_texts.Open(LResKey(kEqMergeWinName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqMergeWinName), nullptr, kResTypeLayout);
  // The list has to exist before SetLayout and Reflow, or a layout pass would see "cells" as 0.
  m_list = std::make_unique<CEqMergeList>(&m_scroll, &m_scroll, merge);
  m_scroll.SetContent(m_list.get());
  SetTitle(m_texts.GetString(kMergeTitleText).View());
  m_button.SetTitle(m_texts.GetString(kMergeButtonText).View());
  SetDefaultButton(&m_button);
  // One button can serve both roles because the modes are already in the record: either way of
  // closing keeps them.
  SetCancelButton(&m_button);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CEqMergeWin::~CEqMergeWin() {
  // Members are destroyed in reverse order, so the list would go before the scroll frame;
  // detaching it first keeps the frame from pointing at a dead pane.
  m_scroll.SetContent(nullptr);
  m_list.reset();
}

void CEqMergeWin::SetLayoutVars(LLayoutCalc& calc) {
  LModalDialog::SetLayoutVars(calc);
  calc.SetVar("cells", m_list ? m_list->Rows() : 0);
  // Rows as high as the list's cells are, whatever the fonts make them.
  if (m_list && m_list->CellHeight() > 0) calc.SetVar("rowh", m_list->CellHeight());
}

// Supplies the same two variables as SetLayoutVars, so a change to one override belongs in both.
void CEqMergeWin::SetEngineVars(LLayoutScript& engine) {
  LModalDialog::SetEngineVars(engine);
  engine.SetVar("cells", m_list ? m_list->Rows() : 0);
  // Rows as high as the list's cells are, whatever the fonts make them.
  if (m_list && m_list->CellHeight() > 0) engine.SetVar("rowh", m_list->CellHeight());
}
