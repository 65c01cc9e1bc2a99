/*
 * Builds a modal dialog around a one-column list of tickable rows and a ring of three radios. The
 * list works on the caller's vector by reference: its constructor turns the flags into a
 * selection, and later selection changes go back into the flags. The vector must therefore outlive
 * the window. The row count also sizes the layout, so the list is made before the layout is set.
 */
#include "equipment/window/eq_time_param_win.h"

#include "foundation/res/res_chain.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_calc.h"
#include "ui/layout/layout_script.h"

namespace {

constexpr uint32_t kTimeTitleText = 0;
constexpr uint32_t kTimeOkText = 1;
constexpr uint32_t kTimeCancelText = 2;
// The radios' texts follow one another from here: radio 2 reads string 3 + 2 = 5.
constexpr uint32_t kTimeFirstChoiceText = 3;

}  // namespace

// ---- Cell

CEqTimeParamCell::CEqTimeParamCell(CCellListPane* list) : CCellFrame(list), m_text(this, this) {
  m_text.SetFont(LFont(platform::FontKind::kSmallSystem));
  LStrListResRef layout;
  layout.Open(LResKey(kEqTimeParamCellName), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CEqTimeParamCell::~CEqTimeParamCell() = default;

// ---- List

CEqTimeParamList::CEqTimeParamList(LHandler* owner, LPane* parent, std::vector<CEqTimeParamItem>& items)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, false, false), m_items(items) {
  // The row count is taken once, here; items added to the vector later get no row.
  InsertColumns(0, 1);
  InsertRows(0, static_cast<int32_t>(m_items.size()));
  PrototypeCell();
  CLRegion selection;
  for (size_t row = 0; row < m_items.size(); ++row) {
    const auto y = static_cast<int32_t>(row);
    // The rectangle's far edges are exclusive: row 2 gives {0, 2, 1, 3}, which is that one cell.
    if (m_items[row].selected) selection.Union(CLRect{0, y, 1, y + 1});
  }
  // Applied only after every flag is read, so a write-back through SelectionChanged cannot alter a
  // flag still to be read.
  SetSelection(selection);
}

CEqTimeParamList::~CEqTimeParamList() = default;

std::unique_ptr<CCellFrame> CEqTimeParamList::CreateCell() { return std::make_unique<CEqTimeParamCell>(this); }

bool CEqTimeParamList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y < 0 || static_cast<size_t>(position.y) >= m_items.size()) return false;
  // The cast relies on CreateCell making no other kind of cell.
  static_cast<CEqTimeParamCell&>(frame).Text().SetText(m_items[static_cast<size_t>(position.y)].text.View());
  return true;
}

void CEqTimeParamList::SelectionChanged(const CLRegion& changed, const CLRegion& previous) {
  CCellListPane::SelectionChanged(changed, previous);
  for (size_t row = 0; row < m_items.size(); ++row) {
    const CLPoint cell{0, static_cast<int32_t>(row)};
    // `changed` only tells which rows to update; the new state comes from Selection(), so a row in
    // the first but not the second becomes false.
    if (changed.Contains(cell)) m_items[row].selected = Selection().Contains(cell);
  }
}

// ---- Window

CEqTimeParamWin::CEqTimeParamWin(LHandler* owner, LPane* parent, std::vector<CEqTimeParamItem>& items)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_scroll(this, this, LScrollFrame::kVerticalBar, false),
      m_choices{LStdRadio(this), LStdRadio(this), LStdRadio(this)} {
  m_texts.Open(LResKey(kEqTimeParamWinName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqTimeParamWinName), nullptr, kResTypeLayout);
  m_list = std::make_unique<CEqTimeParamList>(&m_scroll, &m_scroll, items);
  m_scroll.SetContent(m_list.get());
  SetTitle(m_texts.GetString(kTimeTitleText).View());
  m_ok.SetTitle(m_texts.GetString(kTimeOkText).View());
  m_cancel.SetTitle(m_texts.GetString(kTimeCancelText).View());
  for (uint32_t i = 0; i < kChoices; ++i) {
    m_choices[i].SetTitle(m_texts.GetString(kTimeFirstChoiceText + i).View());
    // The modulo closes the ring: 0 to 1, 1 to 2, 2 back to 0.
    m_choices[i].LinkNext(&m_choices[(i + 1) % kChoices]);
  }
  m_choices[0].SelectIndex(0);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CEqTimeParamWin::~CEqTimeParamWin() {
  // Members are destroyed in reverse order, so m_list would go before m_scroll; detaching first
  // keeps the frame from holding a dead list.
  m_scroll.SetContent(nullptr);
  m_list.reset();
}

uint32_t CEqTimeParamWin::Choice() const {
  const uint32_t index = m_choices[0].SelectedIndex();
  // No selection counts as the first choice.
  return index == LStdRadio::kNone ? 0 : index;
}

void CEqTimeParamWin::ShowChoices(bool shown) {
  for (LStdRadio& choice : m_choices) choice.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
}

void CEqTimeParamWin::SetLayoutVars(LLayoutCalc& calc) {
  LModalDialog::SetLayoutVars(calc);
  calc.SetVar("cells", m_list ? m_list->Rows() : 0);
  // Rows as high as the list's cells are, whatever the fonts make them.
  if (m_list && m_list->CellHeight() > 0) calc.SetVar("rowh", m_list->CellHeight());
}

void CEqTimeParamWin::SetEngineVars(LLayoutScript& engine) {
  LModalDialog::SetEngineVars(engine);
  engine.SetVar("cells", m_list ? m_list->Rows() : 0);
  // Rows as high as the list's cells are, whatever the fonts make them.
  if (m_list && m_list->CellHeight() > 0) engine.SetVar("rowh", m_list->CellHeight());
}
