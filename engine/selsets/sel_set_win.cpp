/*
 * Shows the sets of a CSelSetList as rows of a text list in a floating window and lets sets be
 * dragged to reorder or copy them. Edits go to the set list, not to the rows: its listener
 * SetsChanged then inserts, removes or redraws rows, which keeps row numbers equal to set indexes.
 * A drag carries a set as bytes, so drops from this list and from elsewhere share one path through
 * DropSet.
 */
#include "engine/selsets/sel_set_win.h"

#include <algorithm>

#include "engine/selsets/sel_run_bytes.h"
#include "foundation/records/undo_strm.h"
#include "ui/dnd/rec_list_edit.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr int32_t kSetPanelKind = 1;           // a titled, closable utility window
constexpr int32_t kScrollBackground = 0;    // the scroll frame's background colour
constexpr char kWidestName[] = "ABCDEFGHIJKLMN";  // what the list is wide enough to show
constexpr int32_t kMaxWindowSize = 16383;

}  // namespace

// ---- CSelSetListPane --------------------------------------------------------

CSelSetListPane::CSelSetListPane(LHandler* owner, LPane* parent, CSelSetList& sets)
    : CTextListPane(owner, parent, LListSelTracker::kModeMultiple), m_sets(sets) {
  SetFont(LFont(platform::FontKind::kSmallSystem));
  InsertColumns(0, 1);
  // Sets already in the list get their rows here, since the listener added next hears only of
  // later changes.
  InsertRows(0, m_sets.Count());
  m_sets.AddListener(this, &CSelSetListPane::SetsChanged);
}

// The set list outlives the pane, so a listener left behind would be called with a dead context.
CSelSetListPane::~CSelSetListPane() { m_sets.RemoveListener(this, &CSelSetListPane::SetsChanged); }

void CSelSetListPane::SetsChanged(void* context, LRecChange& change) {
  auto* const self = static_cast<CSelSetListPane*>(context);
  const LRec* const list = self->m_sets.Record();
  if (!list || !change.record) return;
  if (change.record == list && change.field == kSelSets) {
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        self->InsertRows(change.item, 1);
        break;
      case LRecChangeKind::kRemove:
        self->RemoveRows(change.item, 1);
        break;
      case LRecChangeKind::kMove:
        self->RemoveRows(change.item, 1);
        // The target index counts rows with the moved one already taken out: moving row 1 to 3
        // removes row 1, then inserts at 3 among the rest.
        self->InsertRows(change.extra, 1);
        break;
      default:
        break;
    }
    return;
  }
  if (change.record->Parent() == list && change.kind == LRecChangeKind::kValue) {
    // A renamed set: the list is short, so it is simply drawn again.
    self->InvalRegion(CLRegion::Create(self->Frame()));
  }
}

void CSelSetListPane::GetCellText(CLPoint cell, std::string& text, bool& dimmed) {
  dimmed = false;
  text = m_sets.GetName(cell.y).View();
}

int32_t CSelSetListPane::PrefWidth(int32_t hint) {
  if (hint < 0) return CTextListPane::PrefWidth(hint);
  return TextWidth(kWidestName);
}

void CSelSetListPane::FrameChanged(const CLRect& old_frame) {
  SetCellSize(static_cast<int32_t>(Frame().Width()), CellHeight());
  CTextListPane::FrameChanged(old_frame);
}

void CSelSetListPane::Draw(LDrawContext& context) {
  CTextListPane::Draw(context);
  // Drawn after the rows so that the drop mark lies on top of them.
  m_helper.DrawMark(context);
}

LHandle<LScrapData> CSelSetListPane::MakeDragData(int32_t row) const {
  CSelSetRec set;
  if (!m_sets.GetSet(row, set)) return {};
  const std::vector<uint8_t> bytes = set.WriteBytes();
  if (bytes.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData);
  if (!AddScrapItem(*scrap, "", kSelSetType, bytes, 0)) return {};
  return scrap;
}

bool CSelSetListPane::DropSet(std::span<const uint8_t> bytes, int32_t index, int32_t source) {
  CSelSetRec set;
  if (!set.ReadBytes(bytes)) return false;
  // Opened only once the bytes have proved readable, and held to the end so that insertion,
  // contents and removal of the source form one undo group.
  CUndoStrmGroup group(m_sets.UndoParent(), {});
  const int32_t at = m_sets.InsertNew(index);
  if (at < 0) return false;
  m_sets.SetSet(at, set);
  // The insertion has pushed a source at or below the new row down by one. Source 3 dropped at 1
  // is now row 4; source 1 dropped at 3 is still row 1, and its removal moves the new set up to
  // row 2.
  if (source >= 0) m_sets.Remove(source >= at ? source + 1 : source);
  const int32_t row = source >= 0 && source < at ? at - 1 : at;
  SelectCell({0, row});
  ScrollIntoView({0, row});
  return true;
}

void CSelSetListPane::TrackDrop(int32_t action) {
  LDropReader reader(m_helper.Drag());
  if (action == CListDragDropHelper::kEntered) {
    if (reader.HasFlavor(kSelSetFlavor)) m_helper.SetEffect(kDropAsOffered);
    return;
  }
  if (!reader.HasFlavor(kSelSetFlavor)) return;
  const auto bytes = reader.GetFlavorData(kSelSetFlavor, 0);
  if (!bytes) return;
  const int32_t index = std::max(m_helper.MarkPosition().y, 0);
  // Only a move within this list passes a source row to remove; a move from elsewhere is inserted
  // and reported as a copy.
  const bool move = m_helper.IsOwnDrag() && m_helper.ChosenEffect() == kDropMove;
  if (DropSet(*bytes, index, move ? m_helper.SourceCell().y : -1)) {
    m_helper.CListDropHelper::SetEffect(move ? kDropMove : kDropCopy);
  }
}

LMessage CSelSetListPane::Handle(const LMessage& in) {
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CTextListPane::Handle(in);
  return AnswerListDrag(
      m_helper, in, m_helper.Track(in), [&] { return CTextListPane::Handle(in); },
      [this] { return MakeDragData(m_helper.SourceCell().y); }, [this](int32_t action) { TrackDrop(action); });
}

// ---- CSelSetWin -------------------------------------------------------------

CSelSetWin::CSelSetWin(LHandler* owner, CSelSetList& sets)
    : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LPanelStyle(kSetPanelKind, 0))),
      m_scroller(this, this, LScrollFrame::kVerticalBar, true),
      m_list(&m_scroller, &m_scroller, sets) {
  m_scroller.SetBackground(LColorSpec::FromIndex(kScrollBackground));
  m_scroller.SetContent(&m_list);
}

// Members are destroyed in reverse order, so the list goes before the scroll frame that is its
// parent.
CSelSetWin::~CSelSetWin() = default;

CLPoint CSelSetWin::SizeForRows(int32_t rows) {
  const int32_t width = m_scroller.PrefWidth(1) - 2;
  const int32_t height = rows * m_list.CellHeight() + m_scroller.PrefHeight(-1) - 2;
  return {width, height};
}

void CSelSetWin::DefaultFrame() {
  // A frame that is already set, such as a restored one, is kept.
  if (!Frame().IsEmpty()) return;
  const CLPoint size = SizeForRows(kDefaultRows);
  SetBounds({kDefaultTopLeft.x, kDefaultTopLeft.y, kDefaultTopLeft.x + size.x, kDefaultTopLeft.y + size.y});
}

void CSelSetWin::FrameChanged(const CLRect& old_frame) {
  LFrame::FrameChanged(old_frame);
  const CLRect area = LocalArea();
  // A local area of 0, 0, 100, 80 gives the scroll frame -1, -1, 101, 81; SizeForRows subtracts
  // these two pixels each way.
  m_scroller.SetFrame({area.left - 1, area.top - 1, area.right + 1, area.bottom + 1});
}

LMessage CSelSetWin::Handle(const LMessage& in) {
  if (in.Is(LWindowPlacer_Grow)) {
    if (auto* placer = dynamic_cast<LWindowPlacer*>(in.Origin())) {
      const CLPoint least = SizeForRows(kMinRows);
      placer->SetSizeRequest(least.x, least.y, kMaxWindowSize, kMaxWindowSize);
      return LMessage::Empty();
    }
  }
  return LFrame::Handle(in);
}
