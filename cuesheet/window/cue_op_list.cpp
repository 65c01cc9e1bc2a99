/*
 * Shows the operations of one cue that belong to one target, and lets the user run, delete, drag
 * and drop them. Rows are positions in m_operations, which maps each row to an index in the cue;
 * Reload rebuilds that map and edits go through it to the document. Handle feeds each message to
 * the drag helper and acts on the action it returns: a request records the dragged operation, an
 * end without a drag runs it, a drop goes through TrackDrop to DropOperation. The recorded cue and
 * operation stay set until the request ends, because a drop needs them to tell a move from a copy.
 */
#include "cuesheet/window/cue_op_list.h"

#include <algorithm>
#include <optional>
#include <span>

#include "cuesheet/document/cue_op_reader.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dnd/dragger.h"
#include "ui/dnd/drop.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr uint32_t kEmptyCommandMessage = 0;  // string of kCueOpListStrings
// Undo names, strings of kOpListStrings.
constexpr uint32_t kOpUndoMove = 0;
constexpr uint32_t kOpUndoCopy = 1;
constexpr uint32_t kOpUndoDelete = 2;

LStr OpUndoName(uint32_t index) {
  LStrListResRef names;
  names.Open(LResKey(kOpListStrings), nullptr, kResTypeStrings);
  return names.GetString(index);
}

// Clicks in the operation list run nothing while this setting is on.
bool ClickRunsCueOperation() {
  // With no settings object or no root record the click runs the operation, as if the setting were
  // off.
  const CAppSettings* settings = CAppSettings::Instance();
  return !(settings && settings->Root() && settings->Root()->GetU8(kSetCseo) != 0);
}

}  // namespace

const LScrapFlavor& CueSheetOpFlavor() {
  static const LScrapFlavor flavor{{}, kCueSheetOpScrapType};
  return flavor;
}

// A delay of 0 leaves the current call first: the box opens from the timer's message, not from
// inside the drop.
void CCsEmptyCmdNotice::Post() { m_timer.Start(0, kTimerAlways); }

LMessage CCsEmptyCmdNotice::Handle(const LMessage& in) {
  if (!in.Is(LTimer_Expire) || in.Origin() != &m_timer) return LHandler::Handle(in);
  // Stopped before the modal box runs its own loop, so the same post cannot bring up a second box
  // over the first.
  m_timer.Stop();
  LStrListResRef texts;
  texts.Open(LResKey(kCueOpListStrings), nullptr, kResTypeStrings);
  CSimpleMessageDialog dialog(this, m_pane, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle)));
  dialog.Run(texts.GetString(kEmptyCommandMessage).View(), 0, false);
  return LMessage::Empty();
}

CCsTgtOpList::CCsTgtOpList(LHandler* owner, LPane* parent, CCueSheetDoc& doc)
    : CTextListPane(owner, parent, LListSelTracker::kModeSingle),
      m_doc(doc),
      m_drag(this, LListPane::kRows, 0) {
  InsertColumns(0, 1);
}

CCsTgtOpList::~CCsTgtOpList() {
  m_drag_cue = -1;
  m_drag_operation = -1;
}

// Looked up anew on each call, since only the index is kept; null while no cue is set.
LRec* CCsTgtOpList::CueRecord() const { return m_cue >= 0 ? m_doc.CueAt(m_cue) : nullptr; }

void CCsTgtOpList::SetCell(int32_t cue, int32_t target) {
  m_cue = cue;
  m_target = target;
  Reload();
}

// Collects the indices of the cue's operations that name this target, in cue order. With
// operations 0 to 4 of which 1 and 4 match, m_operations becomes {1, 4} and the list has two rows.
// Without a cue or target it becomes empty.
void CCsTgtOpList::Reload() {
  std::vector<int32_t> operations;
  const LRec* cue = CueRecord();
  const LRec* target = m_target >= 0 ? m_doc.TargetAt(m_target) : nullptr;
  if (cue && target) {
    const uint32_t count = cue->ItemCount(kCueOperations);
    for (uint32_t op = 0; op < count; ++op) {
      if (SameCueTarget(cue->Item(kCueOperations, op), target, m_doc.Modules())) operations.push_back(static_cast<int32_t>(op));
    }
  }
  const auto rows = static_cast<int32_t>(operations.size());
  // Equal indices mean that at most the texts changed: a repaint is enough and the selection
  // survives.
  const bool same = operations == m_operations && rows == Rows();
  m_operations = std::move(operations);
  if (same) return InvalRegion(CLRegion::Create(CLRect{0, 0, CellWidth(), rows * CellHeight()}));
  // The rows now stand for other operations, so a kept selection would point DeleteSelected at the
  // wrong ones.
  ClearSelection();
  if (Rows() > rows) RemoveRows(rows, Rows() - rows);
  if (Rows() < rows) InsertRows(Rows(), rows - Rows());
  // At least one row's height is repainted, so that an emptied list also clears its last row.
  InvalRegion(CLRegion::Create(CLRect{0, 0, CellWidth(), std::max(rows, 1) * CellHeight()}));
}

// Callers pass rows without checking them, such as the drop row past the end; -1 is their sign for
// no operation.
int32_t CCsTgtOpList::OperationAt(int32_t row) const noexcept {
  return row >= 0 && static_cast<size_t>(row) < m_operations.size() ? m_operations[static_cast<size_t>(row)] : -1;
}

void CCsTgtOpList::GetCellText(CLPoint cell, std::string& text, bool& dimmed) {
  dimmed = false;
  text.clear();
  const LRec* cue = CueRecord();
  const int32_t op = OperationAt(cell.y);
  if (cue && op >= 0) text = cue->Item(kCueOperations, static_cast<uint32_t>(op))->GetString(kCueOpCommand).ToString();
}

// Packs type, module name, number and command text of the row's operation. An empty handle means
// there is nothing to drag: no cue, no such row, or a payload that could not be written.
LHandle<LScrapData> CCsTgtOpList::RowPayload(int32_t row) const {
  const LRec* cue = CueRecord();
  const int32_t op = OperationAt(row);
  if (!cue || op < 0) return {};
  const LRec* operation = cue->Item(kCueOperations, static_cast<uint32_t>(op));
  LHandle<LScrapData> scrap(new LScrapData());
  if (!PutCueSheetOp(*scrap, operation->GetString(kCueOpTypeKey).View(), operation->GetString(kCueOpModuleName).View(),
                     operation->GetI32(kCueOpNumber), operation->GetString(kCueOpCommand).View())) {
    return {};
  }
  return scrap;
}

void CCsTgtOpList::DeleteSelected() {
  LRec* cue = CueRecord();
  if (!cue) return;
  std::vector<int32_t> doomed;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row}) && OperationAt(row) >= 0) doomed.push_back(OperationAt(row));
  }
  // Returns before the undo group opens, so an empty selection leaves no undo entry.
  if (doomed.empty()) return;
  CUndoStrmGroup group(this, OpUndoName(kOpUndoDelete).View());
  // From the highest index down: deleting 4 before 1 leaves index 1 valid, while the other order
  // would shift 4 to 3. The rows ascend in cue order, so the collected indices do too.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) m_doc.DeleteOperation(this, cue, *it);
}

// Reads the payload into a new operation record and hands it over only when its target is this
// list's. The caller owns the result, and DropOperation inserts that very record.
LRecPtr CCsTgtOpList::AcceptableOperation(const LDrop* drop) const {
  if (!drop) return nullptr;
  LDropReader reader(drop);
  const std::optional<std::span<const uint8_t>> bytes = reader.GetFlavorData(CueSheetOpFlavor(), 0);
  if (!bytes) return nullptr;
  LRecPtr operation = ReadCueSheetOp(*bytes, m_doc.Modules());
  const LRec* target = m_target >= 0 ? m_doc.TargetAt(m_target) : nullptr;
  if (!operation || !CueRecord() || !target || !SameCueTarget(operation.get(), target, m_doc.Modules())) return nullptr;
  return operation;
}

// Serves two questions: on kEntered it only tells whether the drag would be taken and changes
// nothing; on any other action it carries the drop out.
bool CCsTgtOpList::DropOperation(int32_t action) {
  LRecPtr operation = AcceptableOperation(m_drag.Drag());
  LRec* cue = CueRecord();
  if (!operation || !cue) return false;
  if (action == CListDragDropHelper::kEntered) return true;
  if (operation->GetString(kCueOpCommand).View().empty()) {
    m_empty_notice.Post();
    return false;
  }
  // Where the drop lands in the cue: before the operation of the drop row,
  // or after the last operation of this target past the end.
  const int32_t row = m_drag.MarkPosition().y;
  const int32_t count = static_cast<int32_t>(cue->ItemCount(kCueOperations));
  int32_t at = OperationAt(row);
  // With rows {1, 4}, a drop on the second row goes to index 4 and one past the end to 5. A list
  // without rows appends to the cue.
  if (at < 0) at = m_operations.empty() ? count : m_operations.back() + 1;
  // A move needs this list's own drag, the move effect and the cue still being the one the drag
  // began in. The range check covers operations that went away during the drag.
  const bool move = m_drag.IsOwnDrag() && m_drag.ChosenEffect() == kDropMove && m_drag_cue == m_cue &&
                    m_drag_operation >= 0 && m_drag_operation < count;
  if (move) {
    // (A drop at the row's own gap or the next one never comes here.)
    CUndoStrmGroup group(this, OpUndoName(kOpUndoMove).View());
    // `at` is counted with the dragged operation still in its old place.
    LRecRef(cue).MoveItem(this, kCueOperations, static_cast<uint32_t>(m_drag_operation), static_cast<uint32_t>(at));
    return true;
  }
  CUndoStrmGroup group(this, OpUndoName(kOpUndoCopy).View());
  return m_doc.InsertOperation(this, cue, at, std::move(operation)) >= 0;
}

// On entry the effect changes only when the drag is taken. After a drop the effect reports the
// outcome, with kDropNone for a refusal.
void CCsTgtOpList::TrackDrop(int32_t action) {
  if (action == CListDragDropHelper::kEntered) {
    if (DropOperation(action)) m_drag.SetEffect(kDropAsOffered);
    return;
  }
  const bool done = DropOperation(action);
  // The qualified name picks the base helper's SetEffect instead of the one a plain m_drag call
  // would reach.
  m_drag.CListDropHelper::SetEffect(done ? m_drag.ChosenEffect() : kDropNone);
}

LMessage CCsTgtOpList::Handle(const LMessage& in) {
  // During destruction the base answers alone, so that no drag or menu code runs on a list that is
  // going away.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CTextListPane::Handle(in);
  if (in.Is(LMenuBar_Ready)) {
    // Delete is offered only with a selection; the message then goes on to the base for its own
    // commands.
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin()); bar && !Selection().IsNull()) {
      bar->EnableCommand(LStdCmd_Delete);
    }
    return CTextListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin()); item && item->HasCommand(LStdCmd_Delete)) {
      if (!Selection().IsNull()) return DeleteSelected(), LMessage::Empty();
    }
  }
  // A drag this list does not take may still be the grid's (another
  // target's operation): the sense goes on to the cell and the grid.
  if (in.Is(LDrop_Sense) && !AcceptableOperation(dynamic_cast<LDrop*>(in.Origin()))) {
    return LMessage::Retarget(in, Parent());
  }
  // Compared before TrackClick handles the message, while the helper still holds the request to
  // compare with.
  const bool request_ends = in.Is(CDragger_End) && m_drag.Request() && in.Origin() == m_drag.Request();
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    // A click that never became a drag (released before the request, too)
    // runs the clicked operation.
    const int32_t ran = m_drag_operation >= 0 ? m_drag_operation : OperationAt(SelectedCell().y);
    const int32_t cue = m_drag_operation >= 0 ? m_drag_cue : m_cue;
    // Cleared before the notice goes out, so whatever it sets off finds no drag on record.
    m_drag_cue = -1;
    m_drag_operation = -1;
    if (ran >= 0 && cue >= 0 && ClickRunsCueOperation()) m_doc.RunOpNotice(cue, ran);
    return LMessage::Empty();
  }
  // A finished drag drops its record without running anything.
  if (request_ends) {
    m_drag_cue = -1;
    m_drag_operation = -1;
  }
  // Noted as the drag begins, because the selection or the shown cue may change before the drop.
  if (action == CListDragDropHelper::kRequest) {
    m_drag_cue = m_cue;
    m_drag_operation = OperationAt(SelectedCell().y);
  }
  // What was not handled above goes on with the base's handling, the payload and the drop tracking
  // supplied as callbacks.
  return AnswerListDrag(
      m_drag, in, action, [&] { return CTextListPane::Handle(in); },
      [this] { return RowPayload(SelectedCell().y); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}

void CCsTgtOpList::FrameChanged(const CLRect& old_frame) {
  CTextListPane::FrameChanged(old_frame);
  // One column as wide as the list: a row is hit across its whole width.
  const CLRect& frame = Frame();
  // An empty frame is skipped, and so is an unchanged width, which needs no new cell size.
  if (frame.right - frame.left > 0 && frame.right - frame.left != CellWidth()) {
    SetCellSize(frame.right - frame.left, CellHeight());
  }
}

void CCsTgtOpList::Draw(LDrawContext& context) {
  // The rows are drawn first so that the drop mark lies on top of them.
  CTextListPane::Draw(context);
  m_drag.DrawMark(context);
}
