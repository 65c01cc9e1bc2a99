/*
 * Shows a curve set as rows and turns clicks, menu commands and drags into edits of that set.
 * Edits go to the set first; its notifications come back through SetChanged, which adds, removes
 * or redraws the rows, so the list also follows edits made elsewhere. Copying, pasting and
 * dropping share one byte form, the curve chunk, written by CurveItemBytes and read by
 * ReadCurveItem. The editor window is made on first use and afterwards only hidden and shown, and
 * its graph borrows curves the set owns.
 */
#include "levels/attenuator/att_curve_list.h"

#include <algorithm>
#include <string>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/scrap.h"
#include "levels/attenuator/att_curve_editor.h"
#include "levels/attenuator/att_graph_edit.h"
#include "ui/dnd/drop.h"
#include "ui/draw/font.h"
#include "ui/lists/list_pane.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kCurveCellLayout[] = "ATCRVCELL";
constexpr char kCurveTypeText[] = "ATCV";
constexpr uint32_t kMaxPasted = 4096;          // items read from a clipboard another program may fill

// The stream works inside its own block, so it is gone before the buffer is copied out. A stream
// error leaves the length at 0, and CopyPayload takes the resulting empty vector as a failure.
std::vector<uint8_t> CurveItemBytes(const CAttCurve& curve) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    CAttCurveSet::WriteCurveChunk(out, curve);
    length = out.Error() == 0 ? out.Length() : 0;
  }
  return {buffer.Data(), buffer.Data() + length};
}

// Null when the bytes do not open with a curve chunk; Paste and DropCurves both stop on that.
std::unique_ptr<CAttCurve> ReadCurveItem(std::span<const uint8_t> bytes) {
  LMemStrm in(bytes);
  auto curve = std::make_unique<CAttCurve>();
  if (!CAttCurveSet::ReadCurveChunk(in, *curve)) return nullptr;
  return curve;
}

const LScrapFlavor& CurveFlavor() {
  static const LScrapFlavor flavor{LStr(), kAttCurveType};
  return flavor;
}

}  // namespace

CAttCurveCell::CAttCurveCell(CCellListPane* list)
    : CCellFrame(list), m_number(this, this), m_name(this, this), m_separator(this) {
  m_number.SetFont(LFont(platform::FontKind::kSmallSystem));
  LStrListResRef layout;
  layout.Open(LResKey(kCurveCellLayout), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CAttCurveCell::~CAttCurveCell() = default;

// Rows count from 0 but curve numbers from 1, as in the channel assignments: row 0 shows "1".
void CAttCurveCell::Show(const CAttCurve& curve, uint32_t row) {
  m_number.SetText(std::to_string(row + 1));
  m_name.SetText(curve.Name().View());
}

// The rows for curves already in the set are made before the listener is added, so SetChanged only
// has to report later differences.
CAttCurveList::CAttCurveList(LHandler* owner, LPane* parent, CAttCurveSet& set)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, true, false), m_set(set), m_undo_parent(this) {
  m_texts.Open(LResKey(kTexts), nullptr, kResTypeStrings);
  InsertColumns(0, 1);
  InsertRows(0, static_cast<int32_t>(m_set.CurveCount()));
  PrototypeCell();
  m_set.AddListener(this, &CAttCurveList::SetChanged);
}

// The listener goes first, so no notification reaches a half-destroyed list. The editor is then
// destroyed while its owner, this list, still exists.
CAttCurveList::~CAttCurveList() {
  m_set.RemoveListener(this, &CAttCurveList::SetChanged);
  m_editor.reset();
}

// GetCurve answers null for a row past the end, so such a row empties the graph just as -1 does.
void CAttCurveList::ShowInEditor(int32_t row) {
  if (!m_editor) return;
  m_editor->Graph().SetCurve(row >= 0 ? m_set.GetCurve(static_cast<uint32_t>(row)) : nullptr);
}

void CAttCurveList::OpenEditor(int32_t row) {
  if (!m_editor) {
    m_editor = std::make_unique<CAttCurveEditWin>(this);
    // A place kept by this list overrides the one the window's constructor took from the last
    // editor.
    if (m_editor_place.right > m_editor_place.left && m_editor_place.bottom > m_editor_place.top) {
      m_editor->SetWindowContentRect(m_editor_place);
    }
  }
  m_editor_open = true;
  ShowInEditor(row);
  m_editor->ShowWindow();
  m_editor->SelectWindow();
}

// Hides the window instead of destroying it, so the next OpenEditor reuses it. Clearing the open
// flag keeps a later activation from showing it again, and the graph lets go of its curve.
void CAttCurveList::CloseEditor() {
  m_editor_open = false;
  if (!m_editor) return;
  m_editor_place = m_editor->WindowContentRect();
  m_editor->Graph().SetCurve(nullptr);
  m_editor->HideWindow();
}

CLRect CAttCurveList::EditorPlace() const { return m_editor ? m_editor->WindowContentRect() : m_editor_place; }

void CAttCurveList::SetEditorPlace(const CLRect& place) {
  // An empty or reversed rectangle is ignored, so the earlier place stays in force.
  if (place.right <= place.left || place.bottom <= place.top) return;
  m_editor_place = place;
  if (m_editor) m_editor->SetWindowContentRect(place);
}

// Hiding on deactivation leaves m_editor_open alone; that flag is how activation knows whether to
// bring the window back.
void CAttCurveList::StateChanged(uint32_t state) {
  if (!m_editor) return;
  if (state == static_cast<uint32_t>(LPaneState::kDeactivate)) m_editor->HideWindow();
  if (state == static_cast<uint32_t>(LPaneState::kActivate) && m_editor_open) m_editor->ShowWindow();
}

void CAttCurveList::StateChanged(LPaneState state) {
  CCellListPane::StateChanged(state);
  // The cast picks the uint32_t overload. Passing the enum itself would call this same method
  // again without end.
  if (state == LPaneState::kActivate || state == LPaneState::kDeactivate) StateChanged(static_cast<uint32_t>(state));
}

void CAttCurveList::RowClicked(int32_t row) {
  const int32_t curve_row = row >= 0 && row < Rows() ? row : -1;
  LMouseState* mouse = LMouseState::Instance();
  // The double click test comes before the row tests, so the mouse state is asked about clicks
  // beside the rows too. Both clicks must hit one row: row 2 and then quickly row 3 count as two
  // single clicks.
  const bool twice = mouse && mouse->IsDoubleClick(m_last_click) && curve_row >= 0 && curve_row == m_last_clicked_row;
  m_last_clicked_row = curve_row;
  if (twice) {
    OpenEditor(curve_row);
    return;
  }
  ShowInEditor(curve_row);
}

std::unique_ptr<CCellFrame> CAttCurveList::CreateCell() { return std::make_unique<CAttCurveCell>(this); }

bool CAttCurveList::LoadCell(CCellFrame& frame, CLPoint position) {
  const CAttCurve* curve = position.x == 0 && position.y >= 0 ? m_set.GetCurve(static_cast<uint32_t>(position.y)) : nullptr;
  if (!curve) return false;
  static_cast<CAttCurveCell&>(frame).Show(*curve, static_cast<uint32_t>(position.y));
  return true;
}

int32_t CAttCurveList::CellSizePolicy(int32_t& /*width*/, int32_t& /*height*/) {
  return 1;  // rows as wide as the list
}

void CAttCurveList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  if (old_frame.Width() != Frame().Width()) ChangeState(LPaneState::kRelayout);
}

// Runs after the set has changed, so indexes refer to the set's new order. Cells are released
// before the rows shift, and all are refreshed afterwards because every number below the change
// moved.
void CAttCurveList::SetChanged(void* context, uint32_t code, int32_t index) {
  auto* self = static_cast<CAttCurveList*>(context);
  switch (code) {
    case CAttCurveSet::kCurveRenamed:
      self->UpdateCell({0, index});
      break;
    case CAttCurveSet::kCurveRemoved:
      self->ReleaseCells();
      // Qualified because this class's own RemoveRows, which edits the set, hides the base method
      // that only drops rows.
      self->LListPane::RemoveRows(index, 1);
      self->UpdateAllCells();  // the numbers below moved
      // The graph may still point at the removed curve. RemoveCurve keeps that curve alive until
      // its listeners return, so the graph must be given another one here.
      self->ShowInEditor(self->SelectedRow());
      break;
    case CAttCurveSet::kCurveInserted:
      self->ReleaseCells();
      self->InsertRows(index, 1);
      self->UpdateAllCells();
      break;
    default:
      break;
  }
}

// The rows come out in ascending order, which RemoveRows needs for its backward walk and
// CopyPayload for keeping the curves in order.
std::vector<uint32_t> CAttCurveList::SelectedRows() const {
  std::vector<uint32_t> rows;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row})) rows.push_back(static_cast<uint32_t>(row));
  }
  return rows;
}

int32_t CAttCurveList::SelectedRow() const {
  const std::vector<uint32_t> rows = SelectedRows();
  if (!rows.empty()) return static_cast<int32_t>(rows.front());
  CLPoint focus;
  return GetFocusCell(focus) && focus.y < Rows() ? focus.y : -1;
}

// A curve that cannot be written makes the whole payload null, so a partial copy is not offered.
LHandle<LScrapData> CAttCurveList::CopyPayload() const {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData(kCurveTypeText));
  for (const uint32_t row : rows) {
    const CAttCurve* curve = m_set.GetCurve(row);
    if (!curve) continue;
    const std::vector<uint8_t> bytes = CurveItemBytes(*curve);
    if (bytes.empty() || !AddScrapItem(scrap->Items(), "", kAttCurveType, bytes, 0)) return {};
  }
  return scrap;
}

bool CAttCurveList::Copy() {
  LScrap* clipboard = LScrap::Current();
  LHandle<LScrapData> payload = CopyPayload();
  if (!clipboard || !payload) return false;
  clipboard->Put(LHandle<LScrapProvider>(payload.Get()));
  // Asks the clipboard whether the type arrived instead of assuming it, because Cut deletes the
  // curves on the strength of this answer.
  return clipboard->HasType(kCurveTypeText);
}

void CAttCurveList::RemoveRows(std::span<const uint32_t> rows, uint32_t text) {
  if (rows.empty()) return;
  CUndoStrmGroup step(m_undo_parent, m_texts.GetString(text).View());
  ClearSelection();
  // Each removal moves the later curves up by one. With rows 1 and 3, removing 1 first would turn
  // old row 3 into row 2; going backwards keeps the remaining indexes valid.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_set.RemoveCurve(m_undo_parent, *row);
}

void CAttCurveList::Cut() {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty() || !Copy()) return;
  RemoveRows(rows, kTextCut);
}

void CAttCurveList::DeleteSelected() {
  const std::vector<uint32_t> rows = SelectedRows();
  RemoveRows(rows, kTextDelete);
}

uint32_t CAttCurveList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!clipboard) return 0;
  const platform::ClipboardEntry entry = clipboard->ReadEntry(kCurveTypeText);
  const int32_t selected = SelectedRow();
  // Read before ClearSelection, which would lose the insertion row. With row 2 selected and three
  // items, the curves go in at 2, 3 and 4, and the selection made below spans rows 2 to 5, the end
  // excluded.
  const auto first = static_cast<uint32_t>(selected >= 0 ? selected : Rows());
  CUndoStrmGroup step(m_undo_parent, m_texts.GetString(kTextPaste).View());
  ClearSelection();
  uint32_t pasted = 0;
  for (size_t k = 0; k < entry.Count() && k < kMaxPasted; ++k) {
    const std::optional<std::span<const uint8_t>> bytes = entry.Item(k);
    if (!bytes) break;
    std::unique_ptr<CAttCurve> curve = ReadCurveItem(*bytes);
    // A set that is full also ends the paste here; curves inserted before that stay and are
    // selected.
    if (!curve || m_set.InsertCurve(m_undo_parent, first + pasted, std::move(curve)) < 0) break;
    ++pasted;
  }
  if (pasted > 0) {
    SetSelection(CLRegion::Create({0, static_cast<int32_t>(first), 1, static_cast<int32_t>(first + pasted)}));
  }
  return pasted;
}

// Works on the curve list in insert-then-remove order, so a failed insert leaves the dragged curve
// where it was. Dragging row 1 to gap 4 inserts at 4, removes 1 and selects 3; dragging row 3 to
// gap 1 inserts at 1, removes 4 and selects 1.
bool CAttCurveList::DropCurves(std::span<const uint8_t> first_item, uint32_t row, bool replace, int32_t source) {
  const uint32_t count = m_set.CurveCount();
  // The gap after the last row equals the count and is a valid place to insert, but there is no
  // curve there whose points could be replaced.
  if (row > count || (replace && row >= count)) return false;
  if (!replace && source >= 0 && (row == static_cast<uint32_t>(source) || row == static_cast<uint32_t>(source) + 1)) {
    return false;
  }
  std::unique_ptr<CAttCurve> curve = ReadCurveItem(first_item);
  if (!curve) return false;
  CUndoStrmGroup step(m_undo_parent, m_texts.GetString(kTextDrop).View());
  if (replace) {
    m_set.SetCurvePoints(m_undo_parent, row, *curve);
    SelectCell({0, static_cast<int32_t>(row)});
    return true;
  }
  if (m_set.InsertCurve(m_undo_parent, row, std::move(curve)) < 0) return false;
  uint32_t selected = row;
  if (source >= 0) {
    // The dragged curve moved on by one when it lay at or after the gap.
    const auto from = static_cast<uint32_t>(source);
    m_set.RemoveCurve(m_undo_parent, from >= row ? from + 1 : from);
    if (from < row) --selected;
  }
  SelectCell({0, static_cast<int32_t>(selected)});
  return true;
}

// Entering only announces whether the data is usable; any other action is handled as the drop
// itself. Shift forces the source to -1, so replacing points does not remove the dragged row.
void CAttCurveList::TrackDrop(int32_t action) {
  LDropReader reader(m_drag.Drag());
  if (action == CListDragDropHelper::kEntered) {
    if (reader.HasFlavor(CurveFlavor())) m_drag.SetEffect(kDropAsOffered);
    return;
  }
  const std::optional<std::span<const uint8_t>> item = reader.GetFlavorData(CurveFlavor(), 0);
  const bool replace = IsShiftKeyDown();
  const int32_t mark = m_drag.MarkPosition().y;
  const int32_t effect = replace ? kDropAdd : m_drag.ChosenEffect();
  const int32_t source = !replace && m_drag.IsOwnDrag() && effect == kDropMove ? m_drag.SourceCell().y : -1;
  const bool done = item && mark >= 0 && DropCurves(*item, static_cast<uint32_t>(mark), replace, source);
  // Reports kDropNone when nothing changed, so the other side does not take the drop as done.
  m_drag.CListDropHelper::SetEffect(done ? effect : kDropNone);
}

// Returns an answer only for a name edit, which ends there. A focus request updates the editor but
// yields nullopt, so the normal list handling still follows.
std::optional<LMessage> CAttCurveList::HandleCellMessage(const LMessage& in) {
  CLPoint position;
  auto* cell = static_cast<CAttCurveCell*>(FindCellOf(in.Origin(), &position));
  if (!cell || position.y < 0) return std::nullopt;
  if (in.Is(LEditText_Change) && in.Origin() == &cell->Name()) {
    m_set.RenameCurve(m_undo_parent, static_cast<uint32_t>(position.y), cell->Name().GetText());
    return LMessage::Empty();
  }
  if (in.Is(LPane_ReqFocus)) ShowInEditor(position.y);
  return std::nullopt;
}

LMessage CAttCurveList::Handle(const LMessage& in) {
  // Destruction messages go straight to the base class, before the code below searches the cells
  // or casts the origin.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (in.Is(LEditText_Change) || in.Is(LPane_ReqFocus)) {
    if (const std::optional<LMessage> answer = HandleCellMessage(in)) return *answer;
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      if (SelectedRow() >= 0) {
        bar->EnableCommand(LStdCmd_Cut);
        bar->EnableCommand(LStdCmd_Copy);
        bar->EnableCommand(LStdCmd_Delete);
      }
      LScrap* clipboard = LScrap::Current();
      if (clipboard && clipboard->HasType(kCurveTypeText)) bar->EnableCommand(LStdCmd_Paste);
    }
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (item->HasCommand(LStdCmd_Copy)) return Copy(), LMessage::Empty();
      if (item->HasCommand(LStdCmd_Cut)) return Cut(), LMessage::Empty();
      if (item->HasCommand(LStdCmd_Delete)) return DeleteSelected(), LMessage::Empty();
      if (item->HasCommand(LStdCmd_Paste)) return Paste(), LMessage::Empty();
    }
  }
  // Only this list's own editor is closed here; a close message from another frame goes on to the
  // steps below.
  if (in.Is(LFrame_Close) && m_editor && in.Origin() == m_editor.get()) {
    CloseEditor();
    return LMessage::Empty();
  }
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    // A click on a selected row that never became a drag (the drag helper
    // takes those): a click on that row, so a double click opens the editor.
    if (LMouseState* mouse = LMouseState::Instance()) {
      const LMousePoint where = mouse->Location();
      RowClicked(CellAt(GlobalToLocal({where.x, where.y})).y);
    }
    return LMessage::Empty();
  }
  // The base class handles the message first, and its answer tells whether a row was clicked. This
  // path and the kEnded branch above both lead to RowClicked.
  const auto normal = [&] {
    LMessage answer = CCellListPane::Handle(in);
    if (answer.Is(LListPane_Clicked) && answer.Origin() == this) RowClicked(ClickedCell().y);
    return answer;
  };
  return AnswerListDrag(
      m_drag, in, action, normal, [this] { return CopyPayload(); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}

void CAttCurveList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  // Drawn after the rows so that the drop mark lies on top of them.
  m_drag.DrawMark(context);
}
