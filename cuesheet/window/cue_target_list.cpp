/*
 * Shows the document's targets as a one-row list, one column each, and lets the user reorder them
 * by dragging. No target data is kept here: LoadCell reads the texts from the document, and
 * OnDocChange adjusts the columns when the document reports a change. Handle feeds messages to the
 * drag helper, and a drop ends in TrackDrop, which changes the document's order and leaves the
 * columns to the listener.
 */
#include "cuesheet/window/cue_target_list.h"

#include <algorithm>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "ui/dnd/drop.h"
#include "ui/draw/font.h"

namespace {

const LScrapFlavor& TargetColumnFlavor() {
  // The flavor must name the same type as the scrap item made in Handle, or the header would
  // refuse its own drags.
  static const LScrapFlavor flavor{LStr(kTargetColumnType), 0};
  return flavor;
}

}  // namespace

CCsTgtCell::CCsTgtCell(CCellListPane* list) : CCellFrame(list),
      m_label(this, this),
      m_doc_name(this, this),
      m_separator(this),
      m_column_separator(this) {
  m_label.SetFont(LFont(platform::FontKind::kSystem));
  m_doc_name.SetFont(LFont(platform::FontKind::kSmallSystem));
  LStrListResRef layout;
  layout.Open(kTargetCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CCsTgtCell::~CCsTgtCell() = default;

CCsTgtList::CCsTgtList(LHandler* owner, LPane* parent, CCueSheetDoc& doc)
    : CCellListPane(owner, parent, LListSelTracker::kModeSingle, false, false),
      m_doc(doc),
      m_drag(this, LListPane::kColumns, 0) {
  InsertRows(0, 1);
  PrototypeCell();
  SyncColumns();
  // Listening starts once the columns match the document, so a later insert or remove notice can
  // be applied as a change of one column.
  m_doc.AddListener(this, &CCsTgtList::OnDocChange);
}

// The document is used here, so it must outlive the list.
CCsTgtList::~CCsTgtList() { m_doc.RemoveListener(this, &CCsTgtList::OnDocChange); }

void CCsTgtList::SetColumnWidth(int32_t width) {
  // The width is stored first because CellSizePolicy answers from it. With 0 the present cell
  // width is passed on and the policy stops overriding.
  m_column_width = width;
  ReleaseCells();
  SetCellSize(width > 0 ? width : CellWidth(), CellHeight());
  UpdateAllCells();
}

int32_t CCsTgtList::CellSizePolicy(int32_t& width, int32_t& height) {
  if (m_column_width > 0) width = m_column_width;
  (void)height;
  return 5;
}

// Corrects only the count, at the right end: with 5 columns and 3 targets it removes 2 from column
// 3 on. Remaining cells are not redrawn, so a caller whose targets changed must do that.
void CCsTgtList::SyncColumns() {
  const auto targets = static_cast<int32_t>(m_doc.TargetCount());
  if (Columns() > targets) RemoveColumns(targets, Columns() - targets);
  if (Columns() < targets) InsertColumns(Columns(), targets - Columns());
}

void CCsTgtList::OnDocChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CCsTgtList*>(context);
  if (change.record != self.m_doc.Root()) return;
  if (change.field == kCsTargets) {
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        self.ReleaseCells();
        self.InsertColumns(std::clamp(change.item, 0, self.Columns()), 1);
        break;
      case LRecChangeKind::kRemove:
        self.ReleaseCells();
        // An index outside the present columns is ignored, whereas an insert is clamped into
        // range.
        if (change.item >= 0 && change.item < self.Columns()) self.RemoveColumns(change.item, 1);
        break;
      case LRecChangeKind::kMove:
        // A move leaves the count as it was, so reloading the cells is enough to show the new
        // order.
        self.ReleaseCells();
        self.UpdateAllCells();
        break;
      case LRecChangeKind::kValue:
        self.ReleaseCells();
        self.SyncColumns();
        self.UpdateAllCells();
        break;
      default:
        break;
    }
    return;
  }
  if (change.field == kCsTargetDocs) {
    // A value change with an index touches one document name; anything else may shift several, so
    // the whole row is redrawn.
    if (change.kind == LRecChangeKind::kValue && change.item >= 0) {
      self.UpdateCell({change.item, 0});
    } else {
      self.UpdateAllCells();
    }
  }
}

std::unique_ptr<CCellFrame> CCsTgtList::CreateCell() { return std::make_unique<CCsTgtCell>(this); }

bool CCsTgtList::LoadCell(CCellFrame& frame, CLPoint position) {
  const LRec* target = position.y == 0 ? m_doc.TargetAt(position.x) : nullptr;
  if (!target) return false;
  auto& cell = static_cast<CCsTgtCell&>(frame);
  cell.Label().SetText(target->GetString(kCueOpLabel).View());
  cell.DocName().SetText(m_doc.TargetDocName(position.x).View());
  return true;
}

void CCsTgtList::TrackDrop(int32_t action) {
  // Only a column of this header, while its own drag runs.
  LDropReader reader(m_drag.Drag());
  const bool own = m_drag.IsOwnDrag() && reader.HasFlavor(TargetColumnFlavor());
  if (action == CListDragDropHelper::kEntered) {
    if (own) m_drag.SetEffect(kDropMove);
    return;
  }
  const int32_t from = m_drag.SourceCell().x;
  // Gaps are counted with the dragged column still in place: for column 2, gaps 2 and 3 both leave
  // the order unchanged.
  const int32_t gap = m_drag.MarkPosition().x;
  // The helper already let a drop at the column's own gap or the next one
  // pass without a drop.
  if (!own || from < 0 || gap < 0) {
    m_drag.CListDropHelper::SetEffect(kDropNone);
    return;
  }
  m_doc.MoveTarget(this, from, gap);
  m_drag.CListDropHelper::SetEffect(kDropMove);
}

LMessage CCsTgtList::Handle(const LMessage& in) {
  // Teardown messages go straight to the base class, so the drag helper is not used while the list
  // is being destroyed.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  const int32_t action = m_drag.TrackClick(in);
  // A click that never became a drag.
  if (action == CListDragDropHelper::kEnded) {
    LMessage(CCsTgtList_Select, this, Parent()).Send();
    return LMessage::Empty();
  }
  return AnswerListDrag(
      m_drag, in, action, [&] { return CCellListPane::Handle(in); },
      [] {
        LHandle<LScrapData> scrap(new LScrapData(kTargetColumnType));
        // The item carries no bytes. It only marks the drag as a column drag; the column itself is
        // read from the helper's SourceCell.
        AddScrapItem(*scrap, kTargetColumnType, 0, {}, 0);
        return scrap;
      },
      [this](int32_t dropping) { TrackDrop(dropping); });
}

void CCsTgtList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  // Drawn after the cells so that they do not paint over the mark.
  m_drag.DrawMark(context);
}
