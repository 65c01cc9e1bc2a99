/*
 * Shows a sheet's sequences as rows and turns the user's edits into record changes. The edits go
 * to the document, not to the rows: DocChanged hears the change and inserts, removes or redraws
 * rows, so the list also follows changes made elsewhere. Handle tries a message as a name edit, a
 * menu command and a drag in turn, and passes what is left to the base list. A row number is a
 * sequence index throughout, so rows and records have to change in step.
 */
#include "cuesheet/lists/cue_seq_list.h"

#include <algorithm>
#include <optional>

#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "foundation/res/str_list_res.h"
#include "ui/dnd/rec_list_edit.h"
#include "ui/menus/menu.h"

namespace {

constexpr char kCellLayout[] = "CSSEQCELL";
constexpr int32_t kAxisRows = 1;
constexpr uint32_t kLatentEditMode = 0;  // one line

}  // namespace

const LScrapFlavor& CueSequenceScrapType() {
  static const LScrapFlavor type{LStr("org.quorvane.csseq"), kCueSequenceType};
  return type;
}

CCsSeqCell::CCsSeqCell(CCellListPane* list)
    : CCellFrame(list), m_marker(this, this), m_name(this, this, kLatentEditMode) {
  LStrListResRef layout;
  layout.Open(kCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CCsSeqCell::~CCsSeqCell() = default;

void CCsSeqCell::Show(const LRec& sequence, bool current) {
  m_marker.SetText(current ? kMarker : "");
  m_name.SetText(sequence.GetString(kCsqName).View());
}

// The rows are filled before the listener goes in, so the first change heard meets a list that
// already matches the document. The destructor removes the same pair of object and function.
CCsSeqList::CCsSeqList(LPane* owner, CCueSheetDoc& doc, LHandler* undo_source)
    : CCellListPane(owner, owner, LListSelTracker::kModeRange, true, false),
      m_doc(doc),
      m_undo_source(undo_source),
      m_drag(this, kAxisRows, 0) {
  InsertColumns(0, 1);
  InsertRows(0, static_cast<int32_t>(m_doc.SequenceCount()));
  PrototypeCell();
  m_doc.AddListener(this, &DocChanged);
}

CCsSeqList::~CCsSeqList() { m_doc.RemoveListener(this, &DocChanged); }

std::unique_ptr<CCellFrame> CCsSeqList::CreateCell() { return std::make_unique<CCsSeqCell>(this); }

bool CCsSeqList::LoadCell(CCellFrame& frame, CLPoint position) {
  const LRec* sequence = position.x == 0 ? m_doc.SequenceAt(position.y) : nullptr;
  if (!sequence) return false;
  // The cast holds because CreateCell makes no other kind of cell. A current index outside the
  // rows marks none of them.
  static_cast<CCsSeqCell&>(frame).Show(*sequence, m_doc.Param(kCsCurrentSeq) == position.y);
  return true;
}

int32_t CCsSeqList::CellSizePolicy(int32_t& /*width*/, int32_t& /*height*/) {
  return 1;  // rows as wide as the list
}

void CCsSeqList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  m_drag.DrawMark(context);
}

std::vector<uint32_t> CCsSeqList::SelectedSequences() const { return RecListSelectionIndices(Selection(), kAxisRows); }

void CCsSeqList::SelectSequences(uint32_t first, uint32_t count) {
  if (count == 0) {
    ClearSelection();
    return;
  }
  // Left, top, right, bottom, with the far edges exclusive: first 2 and count 3 cover column 0 and
  // rows 2 to 4.
  SetSelection(CLRegion::Create({0, static_cast<int32_t>(first), 1, static_cast<int32_t>(first + count)}));
}

void CCsSeqList::Reload() {
  BatchScope batch(*this);
  if (Rows() > 0) RemoveRows(0, Rows());
  InsertRows(0, static_cast<int32_t>(m_doc.SequenceCount()));
}

// Sorts a change by its record. On the root, a replaced set rebuilds the rows and a new current
// index redraws the markers; on the set, single rows follow; on a child of the set, a new name
// redraws one cell. Other changes are ignored.
void CCsSeqList::DocChanged(void* context, LRecChange& change) {
  auto& self = *static_cast<CCsSeqList*>(context);
  LRec* const root = self.m_doc.Root();
  LRec* const set = self.m_doc.Sequences();
  if (!change.record) return;
  if (change.record == root && change.kind == LRecChangeKind::kValue) {
    if (change.field == kCsSequences) {
      self.Reload();
    } else if (change.field == kCsCurrentSeq) {
      const int32_t current = self.m_doc.Param(kCsCurrentSeq);
      if (current < 0 || current >= static_cast<int32_t>(self.m_doc.SequenceCount())) self.ClearSelection();
      self.UpdateAllCells();
    }
    return;
  }
  if (change.record == set && change.field == kCsqsSequences) {
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        self.InsertRows(change.item, 1);
        break;
      case LRecChangeKind::kRemove:
        self.RemoveRows(change.item, 1);
        break;
      case LRecChangeKind::kMove:
        // The target row is counted with the moved row already out: in a list of three, row 0
        // going to the end comes as item 0 and extra 2.
        self.RemoveRows(change.item, 1);
        self.InsertRows(change.extra, 1);
        break;
      default:
        return;
    }
    // The marker stays on its sequence, which may have moved.
    self.UpdateAllCells();
    return;
  }
  // Field numbers repeat between record types (a cue's time is field 0, as a sequence's name is),
  // so the parent test is what singles out a sequence.
  if (change.kind == LRecChangeKind::kValue && change.field == kCsqName && set && change.record->Parent() == set) {
    self.UpdateCell({0, change.record->ListIndex()});
  }
}

uint32_t CCsSeqList::CreateSequence() {
  const uint32_t at = m_doc.SequenceCount();
  LRecPtr sequence = LRec::Create(&CueSequenceSchema());
  // The insertion reaches DocChanged, which adds the row that SelectAndEditCell needs. If it
  // fails, the returned index equals the sequence count and so names no row.
  if (!sequence || !LRecRef(m_doc.Sequences()).InsertItem(m_undo_source, kCsqsSequences, at, std::move(sequence))) {
    return at;
  }
  SelectAndEditCell({0, static_cast<int32_t>(at)});
  return at;
}

void CCsSeqList::MakeCurrent(uint32_t row) {
  if (row >= m_doc.SequenceCount()) return;
  m_doc.SetParam(nullptr, kCsCurrentSeq, static_cast<int32_t>(row));
}

void CCsSeqList::Rename(uint32_t row, std::string_view name) {
  LRecRef sequence = m_doc.SequenceAt(row);
  // An unchanged name is not written, so it adds no undo step.
  if (sequence && sequence->GetString(kCsqName) != name) sequence.SetString(m_undo_source, kCsqName, LStr(name));
}

// An answer ends the handling in Handle, even an empty one; nullopt lets the message go on to the
// drag code and the base list.
std::optional<LMessage> CCsSeqList::HandleCellMessage(const LMessage& in) {
  CLPoint position;
  auto* cell = static_cast<CCsSeqCell*>(FindCellOf(in.Origin(), &position));
  if (!cell || in.Origin() != &cell->Name() || position.y < 0) return std::nullopt;
  const auto row = static_cast<uint32_t>(position.y);
  if (in.Is(CLatentEditText_Click)) {
    // Editing starts only on the one selected row; otherwise the click
    // only selects (consumed, so the field never starts editing).
    const std::vector<uint32_t> selected = SelectedSequences();
    if (selected.size() == 1 && selected.front() == row) return LMessage::Retarget(in, in.Origin());
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Change)) {
    Rename(row, cell->Name().GetText());
    return LMessage::Empty();
  }
  return std::nullopt;
}

void CCsSeqList::ReadyEditMenus(LMenuBar& bar) {
  EnableRecListEditCmds([&bar](std::string_view command, const LStr& title) {
    bar.EnableCommand(command, title.View());
  }, Selection(), CueSequenceScrapType());
}

bool CCsSeqList::DoEditCommand(const LMenuItem& item) {
  LRec* set = m_doc.Sequences();
  if (!set) return false;
  const std::vector<uint32_t> selected = SelectedSequences();
  uint32_t index = selected.empty() ? set->ItemCount(kCsqsSequences) : selected.front();
  const int32_t done = DoRecListEditCmd(
      m_undo_source, set, kCsqsSequences, Selection(), kAxisRows, CueSequenceScrapType(),
      [&item](std::string_view command) { return item.HasCommand(command); }, &index);
  // After a paste the index stands just past the new rows: 5 after two pasted rows selects rows 3
  // and 4.
  if (done > 0) {
    SelectSequences(index - static_cast<uint32_t>(done), static_cast<uint32_t>(done));
    ScrollToSelection();
  }
  // -1 is a command that was done without adding rows. Copy leaves its rows in place, so their
  // selection stays.
  if (done == -1 && !item.HasCommand(LStdCmd_Copy)) ClearSelection();
  return done != 0;
}

LMessage CCsSeqList::Handle(const LMessage& in) {
  // Teardown messages go straight to the base list, past the code below that reads the document
  // and tracks drags.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (in.Is(CLatentEditText_Click) || in.Is(LEditText_Change)) {
    if (const std::optional<LMessage> answer = HandleCellMessage(in)) return *answer;
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyEditMenus(*bar);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && DoEditCommand(*item)) return LMessage::Empty();
  }
  if (LRecRef set = m_doc.Sequences()) {
    uint32_t index = 0;
    // Taken before the drop, which changes the rows; the correction for moved rows below needs
    // their old numbers.
    const std::vector<uint32_t> moving = SelectedSequences();
    const int32_t result = TrackRecListDragDrop(m_undo_source, set, kCsqsSequences, Selection(), kAxisRows,
                                                CueSequenceScrapType(), m_drag, in, &index, 0);
    if (result > 0) {
      // Copies start at the mark; moved rows close up behind the rows that
      // left from before it.
      uint32_t first = index;
      if (m_drag.Effect() == kDropMove) {
        // Rows 1 and 2 dropped at mark 5 both lie before it, so the selection starts at 3 and
        // covers rows 3 and 4.
        first -= static_cast<uint32_t>(std::ranges::count_if(moving, [index](uint32_t row) { return row < index; }));
      }
      SelectSequences(first, static_cast<uint32_t>(result));
      ScrollToSelection();
      return LMessage::Empty();
    }
    if (result == -2) return LMessage::Retarget(in, in.Origin());  // the request runs the drag
    if (result == -1) return LMessage::Empty();
  }
  return CCellListPane::Handle(in);
}
