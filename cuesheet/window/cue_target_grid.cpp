/*
 * Shows a grid with a row for each cue of the current cue list and a column for each target, where
 * a cell holds the operation list of that cue and target with a pair of scroll arrows. Cells are
 * reused: LoadCell points one at a row and column, and ReleaseCells has to come before a change
 * that shifts those indexes. Document notices drive the row and column counts through OnDocChange.
 * A drop that a cell's list leaves alone climbs from the cell to the grid, where TrackDrop puts
 * the operation into the document, and the notice of that insertion redraws the row.
 */
#include "cuesheet/window/cue_target_grid.h"

#include <algorithm>
#include <optional>
#include <span>

#include "cuesheet/document/cue_op_reader.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "ui/dnd/drop.h"
#include "ui/draw/picture.h"

namespace {

constexpr uint32_t kGridDropUndoName = 0;  // string of kTargetGridStrings

// The dragged operation of a drop message, or null.
LRecPtr GridDraggedOperation(const LDrop* drop, const CModuleMgr* modules) {
  if (!drop) return nullptr;
  LDropReader reader(drop);
  const std::optional<std::span<const uint8_t>> bytes = reader.GetFlavorData(CueSheetOpFlavor(), 0);
  return bytes ? ReadCueSheetOp(*bytes, modules) : nullptr;
}

}  // namespace

CCsTgtCueCell::CCsTgtCueCell(CCellListPane* list, CCueSheetDoc& doc)
    : CCellFrame(list),
      m_operations(this, this, doc),
      m_separator(this),
      m_column_separator(this),
      m_up(this, {}, CStateButton::kSmall),
      m_down(this, {}, CStateButton::kSmall) {
  m_up.ChangeState(LPaneState::kHide);
  m_down.ChangeState(LPaneState::kHide);
  LStrListResRef layout;
  layout.Open(kTargetCueCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
  // Set last, so that list changes reported while the layout is applied do not reach UpdateArrows
  // before the cell is complete.
  m_arrows_ready = true;
}

void CCsTgtCueCell::SetArrowPictures(LImage* up, LImage* down) {
  m_up.SetPicture(up);
  m_down.SetPicture(down);
}

// The arrows are shown only when there is something to scroll, and each is enabled only while rows
// remain its way. With a last first-row of 2, row 0 enables down only, row 1 both, row 2 up only.
void CCsTgtCueCell::UpdateArrows() {
  const int32_t last = std::max(m_operations.MaxScrollRow(), 0);
  const bool scrolls = last > 0;
  // The two arrows are shown and hidden together, so the upper one answers for both, and the
  // layout is redone only when that visibility flips.
  if (m_up.IsVisible() != scrolls) {
    m_up.ChangeState(scrolls ? LPaneState::kShow : LPaneState::kHide);
    m_down.ChangeState(scrolls ? LPaneState::kShow : LPaneState::kHide);
    Relayout();
  }
  m_up.ChangeState(m_operations.FirstRow() > 0 ? LPaneState::kEnable : LPaneState::kDisable);
  m_down.ChangeState(m_operations.FirstRow() < last ? LPaneState::kEnable : LPaneState::kDisable);
}

// The target row is clamped, so a step past either end moves nothing: at row 3 of 3, a step of 1
// stays at 3 and ScrollTo is skipped. The list takes the focus either way.
void CCsTgtCueCell::ScrollOperations(int32_t rows) {
  const int32_t last = std::max(m_operations.MaxScrollRow(), 0);
  const int32_t first = std::clamp(m_operations.FirstRow() + rows, 0, last);
  if (first != m_operations.FirstRow()) m_operations.ScrollTo(m_operations.FirstColumn(), first);
  m_operations.RequestFocus();
  UpdateArrows();
}

CCsTgtCueCell::~CCsTgtCueCell() = default;

LMessage CCsTgtCueCell::Handle(const LMessage& in) {
  if (in.Is(LStdCtl_Selected) && (in.Origin() == &m_up || in.Origin() == &m_down)) {
    ScrollOperations(in.Origin() == &m_up ? -1 : 1);
    return LMessage::Empty();
  }
  // There is no return here: the base class still gets the message after the arrows are brought up
  // to date.
  if (in.Is(LListPane_Change) && in.Origin() == &m_operations && m_arrows_ready) UpdateArrows();
  // A drag the operation list does not take (another target's operation)
  // may still belong to the grid: the list's sense goes on to it.
  if (in.Is(LDrop_Sense) && in.Receiver() == this) {
    return LMessage::Retarget(in, Parent());
  }
  return CCellFrame::Handle(in);
}

CCsTgtCueList::CCsTgtCueList(LHandler* owner, LPane* parent, CCueSheetDoc& doc)
    : CCellListPane(owner, parent, LListSelTracker::kModeNone, false, false), m_doc(doc), m_drop(this) {
  // The pictures are loaded before any cell is made, because CreateCell hands them to each new
  // cell.
  LImage::SetChecked(m_up_picture, new LPngImage(kOpScrollUpPicture));
  LImage::SetChecked(m_down_picture, new LPngImage(kOpScrollDownPicture));
  PrototypeCell();
  SyncColumns();
  SyncRows();
  m_doc.AddListener(this, &CCsTgtCueList::OnDocChange);
}

CCsTgtCueList::~CCsTgtCueList() { m_doc.RemoveListener(this, &CCsTgtCueList::OnDocChange); }

// A width or height of 0 or less keeps the present size on that axis: 120 and 0 give columns of
// 120 at the old height. CellSizePolicy reads the stored pair the same way.
void CCsTgtCueList::SetCellExtent(int32_t width, int32_t height) {
  m_cell_width = width;
  m_cell_height = height;
  ReleaseCells();
  SetCellSize(width > 0 ? width : CellWidth(), height > 0 ? height : CellHeight());
  UpdateAllCells();
}

int32_t CCsTgtCueList::CellSizePolicy(int32_t& width, int32_t& height) {
  if (m_cell_width > 0) width = m_cell_width;
  if (m_cell_height > 0) height = m_cell_height;
  return 5;
}

// Only the count is corrected, at the right end: 5 columns for 3 targets drop two from index 3.
// Which target a column shows may have changed too, so OnDocChange redraws every cell afterwards.
void CCsTgtCueList::SyncColumns() {
  const auto targets = static_cast<int32_t>(m_doc.TargetCount());
  if (Columns() > targets) RemoveColumns(targets, Columns() - targets);
  if (Columns() < targets) InsertColumns(Columns(), targets - Columns());
}

void CCsTgtCueList::SyncRows() {
  const auto cues = static_cast<int32_t>(m_doc.CueCount());
  if (Rows() > cues) RemoveRows(cues, Rows() - cues);
  if (Rows() < cues) InsertRows(Rows(), cues - Rows());
}

// Gives -1 for null, for a record that is no cue and for a cue outside the current list. Without
// the parent and field test, the third cue of another list would pass for row 2 here.
int32_t CCsTgtCueList::RowOf(const LRec* cue) const {
  if (!cue || !cue->Is(kCueSheetClass, kCueType)) return -1;
  const CCueSheetDoc::CueList list = m_doc.CurrentCueList();
  if (cue->Parent() != list.record || cue->FieldInParent() != list.field) return -1;
  return cue->ListIndex();
}

void CCsTgtCueList::OnDocChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CCsTgtCueList*>(context);
  CCueSheetDoc& doc = self.m_doc;
  // Only finished changes count; on an announcement the document's counts would still be the old
  // ones.
  if (change.kind == LRecChangeKind::kWillInsert || change.kind == LRecChangeKind::kWillRemove ||
      change.kind == LRecChangeKind::kAttach || change.kind == LRecChangeKind::kDetach || !change.record) {
    return;
  }
  CCellListPane::BatchScope batch(self);
  if (doc.IsCurrentListNotice(change)) {
    self.ReleaseCells();
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        // The index is clamped to the rows present: with 3 rows, an insertion reported at 7
        // becomes row 3.
        self.InsertRows(std::clamp(change.item, 0, self.Rows()), 1);
        break;
      case LRecChangeKind::kRemove:
        if (change.item >= 0 && change.item < self.Rows()) self.RemoveRows(change.item, 1);
        break;
      default:
        self.SyncRows();
        self.UpdateAllCells();
        break;
    }
    return;
  }
  if (change.record == doc.Root()) {
    if (change.field == kCsTargets) {
      // Every cell's operation list follows its column's target index.
      self.ReleaseCells();
      if (change.kind == LRecChangeKind::kInsert) {
        self.InsertColumns(std::clamp(change.item, 0, self.Columns()), 1);
      } else if (change.kind == LRecChangeKind::kRemove && change.item >= 0 && change.item < self.Columns()) {
        self.RemoveColumns(change.item, 1);
      } else {
        self.SyncColumns();
      }
      self.UpdateAllCells();
    } else if (change.field == kCsCurrentSeq || change.field == kCsSequences) {
      // Another sequence may have as many cues as the last one, in which case SyncRows does
      // nothing, so the cells are redrawn regardless.
      self.ReleaseCells();
      self.SyncRows();
      self.UpdateAllCells();
    }
    return;
  }
  // A cue's operations, or an operation's command.
  const LRec* cue = change.record;
  // A change inside an operation is traced to its parent cue; on other records only the operations
  // field matters.
  if (cue->Is(kCueOpClass, kCueOpType)) cue = cue->Parent();
  else if (change.field != kCueOperations) return;
  const int32_t row = self.RowOf(cue);
  if (row < 0) return;
  // The column is not worked out from the notice, so the cue's whole row is redrawn.
  for (int32_t column = 0; column < self.Columns(); ++column) self.UpdateCell({column, row});
}

std::unique_ptr<CCellFrame> CCsTgtCueList::CreateCell() {
  auto cell = std::make_unique<CCsTgtCueCell>(this, m_doc);
  cell->SetArrowPictures(m_up_picture.Get(), m_down_picture.Get());
  return cell;
}

bool CCsTgtCueList::LoadCell(CCellFrame& frame, CLPoint position) {
  auto& cell = static_cast<CCsTgtCueCell&>(frame);
  // The limits come from the document, not from Columns and Rows, which may lag behind it until
  // its notice is handled.
  if (position.x < 0 || position.y < 0 || position.x >= static_cast<int32_t>(m_doc.TargetCount()) ||
      position.y >= static_cast<int32_t>(m_doc.CueCount())) {
    return false;
  }
  // The order turns round here: the position has the column in x, while SetCell takes the row
  // first.
  cell.Operations().SetCell(position.y, position.x);
  cell.UpdateArrows();
  return true;
}

// Returns the first listed target that matches the dragged operation, or -1. The operation is
// handed over even when no target matches, and is null when the drag carries none.
int32_t CCsTgtCueList::DraggedTarget(LRecPtr* operation) const {
  LRecPtr dragged = GridDraggedOperation(m_drop.Drag(), m_doc.Modules());
  int32_t found = -1;
  for (uint32_t t = 0; dragged && t < m_doc.TargetCount(); ++t) {
    if (SameCueTarget(dragged.get(), m_doc.TargetAt(t), m_doc.Modules())) {
      found = static_cast<int32_t>(t);
      break;
    }
  }
  if (operation) *operation = std::move(dragged);
  return found;
}

void CCsTgtCueList::TrackDrop(const LMessage& in) {
  switch (m_drop.Track(in)) {
    case kDropStateEnter:
      // The operation is matched against the targets once, on entry; later moves check only that
      // the pointer is over a cell.
      if (DraggedTarget(nullptr) >= 0) m_drop.Accept(kDropCopy);
      break;
    case kDropStateDrag: {
      const CLPoint cell = m_drop.DropCell();
      if (cell.x >= 0 && cell.y >= 0 && cell.x < Columns() && cell.y < Rows()) {
        m_drop.UpdateMark(kDropCopy, cell, CListDropHelper::kMarkCell);
      } else {
        m_drop.UpdateMark(kDropNone, {-1, -1}, CListDropHelper::kMarkCell);
      }
      break;
    }
    case kDropStateDrop: {
      const CLPoint cell = m_drop.MarkPosition();
      LRecPtr operation;
      // The drop hides the mark but keeps its cell ({-1, -1} past the rows).
      LRec* cue = cell.x >= 0 && cell.x < Columns() ? m_doc.CueAt(cell.y) : nullptr;
      // Only a drag whose target is listed got this far (see the enter).
      DraggedTarget(&operation);
      if (!cue || !operation) {
        m_drop.SetEffect(kDropNone);
        break;
      }
      // An operation without a command is refused with a notice, and the document stays untouched.
      if (operation->GetString(kCueOpCommand).View().empty()) {
        m_drop.SetEffect(kDropNone);
        m_empty_notice.Post();
        break;
      }
      LStrListResRef names;
      names.Open(LResKey(kTargetGridStrings), nullptr, kResTypeStrings);
      // The group must be open before the insertion and lasts to the end of this case, which makes
      // the drop one named undo step.
      CUndoStrmGroup group(this, names.GetString(kGridDropUndoName).View());
      // The count serves as the index, so the operation is appended: a cue with 2 operations gets
      // it at index 2. The column dropped on is not passed on; the operation keeps its own target.
      const int32_t at = m_doc.InsertOperation(this, cue, cue->ItemCount(kCueOperations), std::move(operation));
      m_drop.SetEffect(at >= 0 ? kDropCopy : kDropNone);
      break;
    }
    default:
      break;
  }
}

LMessage CCsTgtCueList::Handle(const LMessage& in) {
  if (dynamic_cast<LDrop*>(in.Origin()) && std::string_view(in.Id()).rfind("LDrop_", 0) == 0) {
    // A disabled grid leaves the sense to the base class, so TrackDrop never accepts the drag.
    if (in.Is(LDrop_Sense) && !IsEnabled()) return CCellListPane::Handle(in);
    // A sense coming up from a cell's operation list makes the grid the
    // target (the hit test would answer the list again).
    TrackDrop(in);
    return LMessage::Empty();
  }
  return CCellListPane::Handle(in);
}

void CCsTgtCueList::Draw(LDrawContext& context) {
  // The cells are drawn first so that the drop mark lies on top of them.
  CCellListPane::Draw(context);
  m_drop.DrawMark(context);
}
