/*
 * Shows the parallel set as two lists that share its columns: one input cell per row above, that
 * row's outputs below. User edits go from a cell's message through Handle to the parallel set,
 * recorded under the editor; the cells are not changed there but when ParaChanged reports the
 * result. Clicks set the patch set's highlight and the focus cell its second highlight. Arrow keys
 * that leave a list are sent to the view frame, which moves the focus across.
 */
#include "sequencing/patchbay_views/patch_para_lists.h"

#include <algorithm>
#include <cmath>

#include "foundation/runtime/mouse_state.h"
#include "ui/panes/key_state.h"
#include "sequencing/patchbay_views/patch_cell.h"
#include "ui/lists/cell_list_display.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

uint16_t ChannelOf(float value) {
  // Clamping before the cast keeps the conversion in range: 12.9 gives 12, 0.4 gives 1 and 700
  // gives 512. A NaN becomes 1, as std::fmax returns its other operand.
  return static_cast<uint16_t>(std::fmin(std::fmax(std::trunc(value), 1.0f), 512.0f));
}

// An arrow key of `in`, else kNone.
LKeyNavigation ArrowOf(const LMessage& in) {
  const auto* keys = in.Is(LKeyboard_Down) ? dynamic_cast<const LKeyState*>(in.Origin()) : nullptr;
  return keys ? keys->Navigation() : LKeyNavigation::kNone;
}

// The view frame the list's scroll frame sits in: arrow keys that leave a
// list go there.
LMessage ToViewFrame(const LMessage& in, LPane& list) {
  // Two steps up, from the list to the scroll frame to the view frame; when either is absent the
  // key ends here as an empty message.
  LPane* scroll = list.ParentPane();
  LPane* frame = scroll ? scroll->ParentPane() : nullptr;
  return frame ? LMessage::Retarget(in, frame) : LMessage::Empty();
}

bool FromMouse(const LMessage& in) {
  const LMouseState* mouse = LMouseState::Instance();
  return mouse && in.Origin() == mouse;
}

// The menu pass and a chosen Delete, as both lists answer them; true when
// the message was a chosen Delete that did something.
bool HandleDelete(CCellListPane& list, const LMessage& in, bool (*remove)(CCellListPane&)) {
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin()); bar && !list.Selection().IsNull()) {
      bar->EnableCommand(LStdCmd_Delete);
    }
    // False even after enabling the command, so the caller still hands the menu pass to its base
    // class.
    return false;
  }
  if (!in.Is(LMenuItem_Selected)) return false;
  const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
  return item && item->HasCommand(LStdCmd_Delete) && remove(list);
}

}  // namespace

// ---- Input list ---------------------------------------------------------------

CPatchParaInList::CPatchParaInList(LHandler* owner, LPane* parent, CPatchParaSet& para, LHandler* editor)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, false, false),
      m_para(para),
      m_editor(editor ? editor : this) {
  SetBackColor(LColorSpec::FromIndex(1));
  InsertRows(0, 1);
  InsertColumns(0, static_cast<int32_t>(m_para.RowCount()));
  m_para.AddListener(this, &ParaChanged);
  PrototypeCell();
}

CPatchParaInList::~CPatchParaInList() { m_para.RemoveListener(this, &ParaChanged); }

std::vector<uint32_t> CPatchParaInList::SelectedRows() const {
  std::vector<uint32_t> rows;
  // While a change is being reported the list and the set can differ in size, so the smaller count
  // bounds the loop. Rows come out in ascending order, and Create takes the last one as the
  // rightmost.
  const int32_t count = std::min(Columns(), static_cast<int32_t>(m_para.RowCount()));
  for (int32_t column = 0; column < count; ++column) {
    if (Selection().Contains(CLPoint{column, 0})) rows.push_back(static_cast<uint32_t>(column));
  }
  return rows;
}

bool CPatchParaInList::HasSelectionOrFocus() const {
  CLPoint focus;
  return !Selection().IsNull() || GetFocusCell(focus);
}

void CPatchParaInList::FixInput(uint32_t column, float value) { m_para.SetRowInput(m_editor, column, ChannelOf(value)); }

bool CPatchParaInList::DeleteSelected() {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return false;
  m_para.RemoveRows(m_editor, rows);
  return true;
}

std::optional<CPatchParaSet::Place> CPatchParaInList::Create() {
  CLPoint focus;
  if (Selection().IsNull() && GetFocusCell(focus)) SelectCell(focus);
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return std::nullopt;
  const uint32_t last = rows.back();
  // The new output joins the end of the row.
  uint32_t k = 0;
  while (m_para.PairIndex(last, k) >= 0) ++k;
  // k is counted before this edit: with pairs at 0 and 1 but none at 2 it stands at 2, the place
  // after the row's last pair.
  m_para.AddOwnOutputs(m_editor, rows);
  return CPatchParaSet::Place{last, k};
}

int32_t CPatchParaInList::TextBaseline() {
  auto* cell = static_cast<CPatchParaInCell*>(PrototypeCell());
  return cell ? cell->TextBaseline() : 0;
}

std::unique_ptr<CCellFrame> CPatchParaInList::CreateCell() { return std::make_unique<CPatchParaInCell>(this); }

bool CPatchParaInList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y != 0 || position.x < 0 || position.x >= Columns() ||
      static_cast<uint32_t>(position.x) >= m_para.RowCount()) {
    return false;
  }
  static_cast<CPatchParaInCell&>(frame).Input().SetValue(m_para.RowAt(static_cast<uint32_t>(position.x)).input);
  return true;
}

void CPatchParaInList::StateChanged(LPaneState state) {
  CCellListPane::StateChanged(state);
  // A selection left here would win over the grid in the frame's Create, which asks the input list
  // first.
  if (state == LPaneState::kUnfocus) ClearSelection();
}

void CPatchParaInList::UpdateFocusHighlight() {
  CLPoint focus;
  if (!GetFocusCell(focus) || static_cast<uint32_t>(focus.x) >= m_para.RowCount()) return;
  // The second highlight follows the focus cell; the first is set by a click and cleared at the
  // release.
  m_para.Set().SetSecondHighlight(CPatchSet::kInputSide, m_para.RowAt(static_cast<uint32_t>(focus.x)).input);
}

void CPatchParaInList::ParaChanged(void* context, uint32_t kind, uint32_t row, uint32_t /*k*/) {
  auto& self = *static_cast<CPatchParaInList*>(context);
  const auto column = static_cast<int32_t>(row);
  switch (kind) {
    case CPatchParaSet::kRowAdded:
      self.InsertColumns(column, 1);
      break;
    case CPatchParaSet::kRowRemoved:
      if (column < self.Columns()) self.RemoveColumns(column, 1);
      break;
    case CPatchParaSet::kRowInputChanged: {
      self.UpdateCell({column, 0});
      CLPoint focus;
      // The highlight holds a channel number, not a column, so a new number under the focus cell
      // has to be sent again.
      if (self.GetFocusCell(focus) && focus.x == column) self.UpdateFocusHighlight();
      break;
    }
    default:
      break;
  }
}

LMessage CPatchParaInList::Handle(const LMessage& in) {
  // Destruction messages skip the cell lookup, so nothing below reaches into the fields of a cell
  // that is being taken down.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  CLPoint position;
  if (auto* cell = static_cast<CPatchParaInCell*>(FindCellOf(in.Origin(), &position)); cell && position.x >= 0) {
    if (in.Is(LPane_Focus)) {
      // The highlight is read from GetFocusCell, so the base class processes the focus change
      // first.
      const LMessage rest = CCellListPane::Handle(in);
      UpdateFocusHighlight();
      return rest;
    }
    if (in.Is(LPane_Unfocus)) {
      m_para.Set().ClearSecondHighlight();
      return CCellListPane::Handle(in);
    }
    if (in.Origin() == &cell->Input() && in.Is(CNumVol_Fix)) {
      FixInput(static_cast<uint32_t>(position.x), cell->Input().GetValue());
      return LMessage::Empty();
    }
    // A value still on the move is taken here without being stored; CNumVol_Fix is what leads to
    // FixInput.
    if (in.Origin() == &cell->Input() && in.Is(CNumVol_Move)) return LMessage::Empty();
    return CCellListPane::Handle(in);
  }
  if (ArrowOf(in) == LKeyNavigation::kDown) return ToViewFrame(in, *this);  // down into the grid
  if (HandleDelete(*this, in, [](CCellListPane& list) { return static_cast<CPatchParaInList&>(list).DeleteSelected(); })) {
    return LMessage::Empty();
  }
  if (FromMouse(in) && in.Is(LMouse_Release)) m_para.Set().ClearHighlight();
  LMessage out = CCellListPane::Handle(in);
  // ClickedCell is read only after the base class has answered the press with LListPane_Clicked.
  // That answer is still returned, so the click goes on to whoever expects it.
  if (FromMouse(in) && in.Is(LMouse_Click) && out.Is(LListPane_Clicked) && out.Origin() == this) {
    const CLPoint clicked = ClickedCell();
    if (clicked.x >= 0 && static_cast<uint32_t>(clicked.x) < m_para.RowCount()) {
      m_para.Set().SetHighlight(CPatchSet::kInputSide, m_para.RowAt(static_cast<uint32_t>(clicked.x)).input);
    }
  }
  return out;
}

// ---- Output grid ----------------------------------------------------------------

CPatchParaOutList::CPatchParaOutList(LHandler* owner, LPane* parent, CPatchParaSet& para, LHandler* editor)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, false, false),
      m_para(para),
      m_editor(editor ? editor : this) {
  SetBackColor(LColorSpec::FromIndex(1));
  InsertColumns(0, static_cast<int32_t>(m_para.RowCount()));
  FitRows();
  m_para.AddListener(this, &ParaChanged);
  // Channel names belong to the patch set, not to the parallel set, hence the second listener.
  m_para.Set().AddListener(this, &SetChanged);
  PrototypeCell();
}

CPatchParaOutList::~CPatchParaOutList() {
  m_para.Set().RemoveListener(this, &SetChanged);
  m_para.RemoveListener(this, &ParaChanged);
}

void CPatchParaOutList::SetShowNames(bool names) { SetListDisplayFlag(*this, names ? 1 : 0); }

std::vector<CPatchParaSet::Place> CPatchParaOutList::SelectedPlaces() const {
  std::vector<CPatchParaSet::Place> places;
  const int32_t columns = std::min(Columns(), static_cast<int32_t>(m_para.RowCount()));
  for (int32_t column = 0; column < columns; ++column) {
    const auto outputs = static_cast<int32_t>(m_para.RowAt(static_cast<uint32_t>(column)).outputs.size());
    // The grid is a rectangle as high as the longest row: with rows of 3 and 1 outputs it has 3
    // grid rows, and the two blank cells of the second column are skipped. Places come out column
    // by column, top to bottom.
    for (int32_t k = 0; k < std::min(outputs, Rows()); ++k) {
      if (Selection().Contains(CLPoint{column, k})) {
        places.push_back({static_cast<uint32_t>(column), static_cast<uint32_t>(k)});
      }
    }
  }
  return places;
}

bool CPatchParaOutList::HasSelectionOrFocus() const {
  CLPoint focus;
  return !Selection().IsNull() || GetFocusCell(focus);
}

void CPatchParaOutList::FixOutput(uint32_t column, uint32_t k, float value) {
  m_para.SetOutput(m_editor, column, k, ChannelOf(value));
}

void CPatchParaOutList::EditName(uint32_t column, uint32_t k, std::string_view text) {
  const CPatchParaSet::Row& row = m_para.RowAt(column);
  if (k >= row.outputs.size()) return;
  // Names are indexed from 0, so an edit at output 12 renames index 11. The name belongs to the
  // channel, and SetChanged updates each cell that shows it.
  m_para.Set().SetName(m_editor, row.outputs[k] - 1u, ClipChannelName(text), true);
}

bool CPatchParaOutList::DeleteSelected() {
  const std::vector<CPatchParaSet::Place> places = SelectedPlaces();
  if (places.empty()) return false;
  m_para.RemoveOutputs(m_editor, places);
  return true;
}

std::optional<CPatchParaSet::Place> CPatchParaOutList::Create() {
  CLPoint focus;
  if (Selection().IsNull() && GetFocusCell(focus)) SelectCell(focus);
  const std::vector<CPatchParaSet::Place> places = SelectedPlaces();
  if (places.empty()) return std::nullopt;
  m_para.DuplicateOutputs(m_editor, places);
  // The place just below the last selected one: a single selection at column 2, k 0 gives k 1 for
  // the frame to focus.
  return CPatchParaSet::Place{places.back().row, places.back().k + 1};
}

int32_t CPatchParaOutList::TextBaseline() {
  auto* cell = static_cast<CPatchParaOutCell*>(PrototypeCell());
  return cell ? cell->TextBaseline() : 0;
}

std::unique_ptr<CCellFrame> CPatchParaOutList::CreateCell() { return std::make_unique<CPatchParaOutCell>(this); }

bool CPatchParaOutList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.x < 0 || position.y < 0 || position.x >= Columns() || position.y >= Rows()) return false;
  const CPatchParaSet::Row& row = m_para.RowAt(static_cast<uint32_t>(position.x));
  // Blank cells below a short row load nothing: outputs {5, 9} fill positions 0 and 1, and
  // position 2 returns false.
  if (static_cast<size_t>(position.y) >= row.outputs.size()) return false;
  const uint16_t output = row.outputs[static_cast<size_t>(position.y)];
  static_cast<CPatchParaOutCell&>(frame).Show(output, m_para.Set().ChannelName(output - 1u).View(), ShowsNames());
  return true;
}

void CPatchParaOutList::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  // CPatchParaOutCell hands this visibility to its layout as "vwname", so the choice made here
  // also steers how the cell is laid out.
  static_cast<CPatchParaOutCell&>(frame).Name().ChangeState(ShowsNames() ? LPaneState::kShow : LPaneState::kHide);
}

void CPatchParaOutList::UpdateFocusHighlight() {
  CLPoint focus;
  if (!GetFocusCell(focus)) return;
  const CPatchParaSet::Row& row = m_para.RowAt(static_cast<uint32_t>(focus.x));
  if (static_cast<size_t>(focus.y) >= row.outputs.size()) return;
  m_para.Set().SetSecondHighlight(CPatchSet::kOutputSide, row.outputs[static_cast<size_t>(focus.y)]);
}

void CPatchParaOutList::RedrawColumn(uint32_t row, uint32_t from) {
  // An output added or removed shifts those after it, so every cell from there down is updated,
  // blank ones included, as one batch.
  BatchScope batch(*this);
  for (int32_t k = static_cast<int32_t>(from); k < Rows(); ++k) UpdateCell({static_cast<int32_t>(row), k});
}

void CPatchParaOutList::FitRows() {
  // At most one branch acts: 3 rows with 5 wanted inserts 2 at index 3; 5 rows with 2 wanted
  // removes 3 from index 2.
  const auto wanted = static_cast<int32_t>(m_para.MaxOutputs());
  if (Rows() < wanted) InsertRows(Rows(), wanted - Rows());
  if (Rows() > wanted) RemoveRows(wanted, Rows() - wanted);
}

void CPatchParaOutList::ParaChanged(void* context, uint32_t kind, uint32_t row, uint32_t k) {
  auto& self = *static_cast<CPatchParaOutList*>(context);
  if (kind == CPatchParaSet::kOutputChanged) {
    self.UpdateCell({static_cast<int32_t>(row), static_cast<int32_t>(k)});
    CLPoint focus;
    if (self.GetFocusCell(focus) && focus == CLPoint{static_cast<int32_t>(row), static_cast<int32_t>(k)}) {
      self.UpdateFocusHighlight();
    }
    return;
  }
  if (kind == CPatchParaSet::kRowInputChanged) return;  // the input list's business
  // From here on positions shift. A selection or a live cell kept by position would then stand for
  // another output, so both are dropped before columns or rows move.
  self.ClearSelection();
  self.ReleaseCells();
  switch (kind) {
    case CPatchParaSet::kRowAdded:
      self.InsertColumns(static_cast<int32_t>(row), 1);
      break;
    case CPatchParaSet::kRowRemoved:
      if (static_cast<int32_t>(row) < self.Columns()) self.RemoveColumns(static_cast<int32_t>(row), 1);
      self.FitRows();
      break;
    case CPatchParaSet::kOutputAdded:
      // An output past the last grid row was appended to its column, so adding rows is enough;
      // otherwise the outputs after it moved down and their cells need an update.
      if (static_cast<uint32_t>(self.Rows()) <= k) {
        self.FitRows();
      } else {
        self.RedrawColumn(row, k);
      }
      break;
    case CPatchParaSet::kOutputRemoved:
      // This reaches the vacated bottom cell too, which FitRows leaves in place when another row
      // still has that many outputs.
      self.RedrawColumn(row, k);
      self.FitRows();
      break;
    default:
      break;
  }
}

void CPatchParaOutList::SetChanged(void* context, uint32_t kind, uint32_t index) {
  if (kind != CPatchSet::kNameChanged) return;
  auto& self = *static_cast<CPatchParaOutList*>(context);
  BatchScope batch(self);
  for (uint32_t row = 0; row < self.m_para.RowCount(); ++row) {
    const std::vector<uint16_t>& outputs = self.m_para.RowAt(row).outputs;
    for (size_t k = 0; k < outputs.size(); ++k) {
      // index counts from 0 and outputs from 1, so index 11 matches output 12. The loops run on
      // after a match, so an output shown in several rows is updated in each.
      if (outputs[k] == index + 1) self.UpdateCell({static_cast<int32_t>(row), static_cast<int32_t>(k)});
    }
  }
}

LMessage CPatchParaOutList::Handle(const LMessage& in) {
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  CLPoint position;
  if (auto* cell = static_cast<CPatchParaOutCell*>(FindCellOf(in.Origin(), &position));
      cell && position.x >= 0 && position.y >= 0) {
    const auto column = static_cast<uint32_t>(position.x);
    const auto k = static_cast<uint32_t>(position.y);
    if (in.Is(LPane_Focus)) {
      const LMessage rest = CCellListPane::Handle(in);
      UpdateFocusHighlight();
      return rest;
    }
    if (in.Is(LPane_Unfocus)) {
      m_para.Set().ClearSecondHighlight();
      return CCellListPane::Handle(in);
    }
    if (in.Origin() == &cell->Output() && in.Is(CNumVol_Fix)) {
      FixOutput(column, k, cell->Output().GetValue());
      return LMessage::Empty();
    }
    if (in.Origin() == &cell->Name() && in.Is(LEditText_Change)) {
      EditName(column, k, cell->Name().GetText());
      return LMessage::Empty();
    }
    return CCellListPane::Handle(in);
  }
  CLPoint focus;
  // Up leaves the grid only from the first row; further down the key goes on to the base class.
  if (ArrowOf(in) == LKeyNavigation::kUp && GetFocusCell(focus) && focus.y == 0) {
    return ToViewFrame(in, *this);  // up from the first row into the input list
  }
  if (HandleDelete(*this, in, [](CCellListPane& list) { return static_cast<CPatchParaOutList&>(list).DeleteSelected(); })) {
    return LMessage::Empty();
  }
  // Ends the highlight that the click below sets, so it lasts only until the button is released.
  if (FromMouse(in) && in.Is(LMouse_Release)) m_para.Set().ClearHighlight();
  LMessage out = CCellListPane::Handle(in);
  if (FromMouse(in) && in.Is(LMouse_Click) && out.Is(LListPane_Clicked) && out.Origin() == this) {
    const CLPoint clicked = ClickedCell();
    const CPatchParaSet::Row& row = m_para.RowAt(static_cast<uint32_t>(std::max(clicked.x, 0)));
    if (clicked.x >= 0 && clicked.y >= 0 && static_cast<size_t>(clicked.y) < row.outputs.size()) {
      m_para.Set().SetHighlight(CPatchSet::kOutputSide, row.outputs[static_cast<size_t>(clicked.y)]);
    }
  }
  return out;
}
