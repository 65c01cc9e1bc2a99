/*
 * Shows the scenes of a set as the rows of a single column, row n being scene n, and turns menu
 * commands, name edits and drags into edits of that set. After construction, rows are added and
 * removed only in OnSceneSet, when the set reports a change, so the editing methods never touch
 * rows themselves. Copy and dragging share CopyPayload, while Paste and DropScenes share
 * ReadSceneClip and select the rows they reached.
 */
#include "equipment/lists/eq_scn_list.h"

#include <algorithm>

#include "engine/cuesheet/cue_sheet_op.h"
#include "equipment/lists/eq_cell_look.h"
#include "equipment/lists/eq_list_clips.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/scrap.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/picture.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kScnNames[] = "EQSCNLIST";
constexpr char kScnCellLayout[] = "EQSCNCELL";
constexpr char kLoopPicture[] = "EQSCNLOOP";
constexpr char kSceneItemText[] = "EQSN";

const LScrapFlavor& SceneFlavor() {
  static const LScrapFlavor flavor{LStr(), kEqSceneItem};
  return flavor;
}

// Loaded once, shared by every row of every list.
const LHandle<LImage>& LoopPicture() {
  static const LHandle<LImage> picture(new LPngImage(LResKey(kLoopPicture)));
  return picture;
}

}  // namespace

// ---- Rows

CEqScnCell::CEqScnCell(CCellListPane* list)
    : CCellFrame(list), m_mark(this, this), m_name(this, this), m_loop(this, this), m_separator(this) {
  m_loop.SetPicture(LoopPicture());
  // Both markers start hidden; LoadCell shows them for scenes that have a mark or a loop.
  EqShowPane(m_mark, false);
  EqShowPane(m_loop, false);
  LStrListResRef layout;
  layout.Open(kScnCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CEqScnCell::~CEqScnCell() = default;

// The value is stored as well as applied because Draw needs it again for the ring.
void CEqScnCell::SetHighlight(uint8_t highlight) {
  m_highlight = highlight;
  EqApplyHighlight(*this, highlight);
}

void CEqScnCell::Draw(LDrawContext& context) {
  CCellFrame::Draw(context);
  EqDrawHighlightRing(context, *this, m_highlight);
}

// ---- List

CEqScnList::CEqScnList(LHandler* owner, LPane* parent, CEqScnSet& set)
    : CCellListPane(owner, parent, LListSelTracker::kModeRange, true, false),
      m_set(set),
      m_drag(this, LListPane::kRows, CListDragDropHelper::kShiftTargetsCells) {
  m_names.Open(kScnNames, nullptr, kResTypeStrings);
  SetBackColor(LColorSpec::FromIndex(1));
  InsertColumns(0, 1);
  if (m_set.SceneCount() > 0) InsertRows(0, static_cast<int32_t>(m_set.SceneCount()));
  PrototypeCell();
  // Registered last, so the first notification finds the column and the existing scenes' rows in
  // place.
  m_set.AddListener(this, &OnSceneSet);
}

// The set holds a plain pointer to this list, so the same context and function pair must be
// withdrawn before the list goes.
CEqScnList::~CEqScnList() { m_set.RemoveListener(this, &OnSceneSet); }

void CEqScnList::SetCueTarget(std::string_view target, std::string_view module_name, int32_t kind) {
  m_cue_target = target;
  m_module_name = module_name;
  m_cue_kind = kind;
}

int32_t CEqScnList::SelectedRow() const noexcept {
  if (Selection().IsNull()) return -1;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row})) return row;
  }
  return -1;
}

// The rows come in ascending order. Paste relies on this to find the lowest selected row at the
// back, and the deletions to run from the bottom up.
std::vector<size_t> CEqScnList::SelectedRows() const {
  std::vector<size_t> rows;
  if (Selection().IsNull()) return rows;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row})) rows.push_back(static_cast<size_t>(row));
  }
  return rows;
}

void CEqScnList::SelectRows(std::span<const size_t> rows) {
  ClearSelection();
  for (const size_t row : rows) {
    if (row < static_cast<size_t>(Rows())) AddToSelection({0, static_cast<int32_t>(row)});
  }
  if (!rows.empty() && rows.front() < static_cast<size_t>(Rows())) ScrollIntoView({0, static_cast<int32_t>(rows.front())});
}

void CEqScnList::SelectSceneRow(int32_t n) {
  if (n < 0 || n >= Rows()) return;
  // Worked out before SelectCell, while SelectedRow still gives the previous selection. A list too
  // low for one full row counts as showing one.
  const int32_t first = EqSceneScrollRow(n, SelectedRow(), FirstRow(), std::max(FullRows(), 1), Rows());
  ScrollTo(FirstColumn(), first);
  SelectCell({0, n});
}

// ---- Clipboard

LHandle<LScrapData> CEqScnList::CopyPayload() const {
  const std::vector<size_t> rows = SelectedRows();
  if (rows.empty()) return {};
  const std::vector<uint8_t> scenes = WriteSceneClip(m_set, rows, m_module_name);
  if (scenes.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData(kSceneItemText));
  if (!AddScrapItem(*scrap, "", kEqSceneItem, scenes, 0)) return {};
  // One cue-sheet operation is added for each selected scene, whereas the scenes themselves share
  // the single item above.
  for (const size_t row : rows) {
    if (const CEqScene* scene = m_set.Scene(row))
      PutCueSheetOp(*scrap, m_cue_target, m_module_name, m_cue_kind, scene->Name().View());
  }
  return scrap;
}

bool CEqScnList::Copy() {
  LScrap* clipboard = LScrap::Current();
  LHandle<LScrapData> payload = CopyPayload();
  if (!clipboard || !payload) return false;
  clipboard->Put(LHandle<LScrapProvider>(payload.Get()));
  return true;
}

void CEqScnList::Cut() {
  // Nothing is deleted unless the copy succeeded; otherwise the scenes would be gone without being
  // on the clipboard.
  if (SelectedRow() < 0 || !Copy()) return;
  CUndoStrmGroup group(Undo(), Action(kActCut).View());
  DeleteSelected();
}

void CEqScnList::DeleteSelected() {
  const std::vector<size_t> rows = SelectedRows();
  if (rows.empty()) return;
  ClearSelection();
  CUndoStrmGroup group(Undo(), Action(kActDelete).View());
  // Deletes from the bottom up, because a deletion moves the rows below it. With rows 1 and 3
  // selected, deleting 3 first leaves 1 valid; deleting 1 first would turn the old row 3 into row
  // 2.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_set.DeleteScene(Undo(), *row);
}

size_t CEqScnList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!clipboard) return 0;
  const auto bytes = clipboard->Read(kEqSceneItem, 0);
  if (!bytes) return 0;
  const auto scenes = ReadSceneClip(*bytes);
  if (!scenes || scenes->empty()) return 0;
  const std::vector<size_t> selected = SelectedRows();
  // With rows 1 and 4 selected the scenes go in from row 5; with no selection in a list of six
  // rows they go in from row 6.
  const size_t at = selected.empty() ? static_cast<size_t>(Rows()) : selected.back() + 1;
  ClearSelection();
  std::vector<size_t> rows;
  {
    CUndoStrmGroup group(Undo(), Action(kActPaste).View());
    rows = InsertSceneClip(m_set, Undo(), at, *scenes);
  }
  SelectRows(rows);
  return rows.size();
}

bool CEqScnList::DropScenes(std::span<const uint8_t> bytes, size_t row, int32_t mode) {
  const auto scenes = ReadSceneClip(bytes);
  // A row equal to the scene count is allowed: it is the gap below the last scene.
  if (!scenes || scenes->empty() || row > m_set.SceneCount()) return false;
  std::vector<size_t> rows;
  {
    CUndoStrmGroup group(Undo(), Action(kActDrop).View());
    if (mode == kDropAdd) {
      rows = ReplaceSceneLfos(m_set, Undo(), row, *scenes, m_module_name);
    } else if (mode == kDropMove) {
      // The selection is read before it is cleared, and the target is corrected for the rows about
      // to go: moving rows 1 and 3 to gap 5 inserts at 3. What is inserted comes from the item
      // parsed above, not from the set, so the deletions can come first.
      const std::vector<size_t> moving = SelectedRows();
      const size_t at = EqMoveDropRow(row, moving);
      ClearSelection();
      for (auto r = moving.rbegin(); r != moving.rend(); ++r) m_set.DeleteScene(Undo(), *r);
      rows = InsertSceneClip(m_set, Undo(), at, *scenes);
    } else {
      rows = InsertSceneClip(m_set, Undo(), row, *scenes);
    }
  }
  SelectRows(rows);
  return !rows.empty();
}

void CEqScnList::TrackDrop(int32_t action) {
  LDropReader reader(m_drag.Drag());
  // On entry the drag is only offered an effect, and only if it carries scenes; any other action
  // passed in is carried out as a drop.
  if (action == CListDragDropHelper::kEntered) {
    if (reader.HasFlavor(SceneFlavor())) m_drag.SetEffect(kDropAsOffered);
    return;
  }
  const auto bytes = reader.GetFlavorData(SceneFlavor(), 0);
  const int32_t mark = m_drag.MarkPosition().y;
  int32_t mode = m_drag.ChosenEffect();
  // A move in DropScenes deletes this list's own selection, so a move coming from elsewhere must
  // become a copy.
  if (mode == kDropMove && !m_drag.IsOwnDrag()) mode = kDropCopy;
  // The mark is tested before the cast, since a negative position would turn into a huge row.
  const bool done = bytes && mark >= 0 && DropScenes(*bytes, static_cast<size_t>(mark), mode);
  m_drag.CListDropHelper::SetEffect(done ? mode : kDropNone);
}

// ---- Menus and messages

void CEqScnList::ReadyMenus(LMenuBar& bar) {
  if (SelectedRow() >= 0) {
    bar.EnableCommand(LStdCmd_Cut);
    bar.EnableCommand(LStdCmd_Copy);
    bar.EnableCommand(LStdCmd_Delete);
  }
  if (LScrap::Current() && LScrap::Current()->HasType(kEqSceneItem)) bar.EnableCommand(LStdCmd_Paste);
}

bool CEqScnList::DoCommand(const LMenuItem& item) {
  const bool selection = SelectedRow() >= 0;
  if (item.HasCommand(LStdCmd_Copy) && selection) return Copy();
  // Cut and DeleteSelected return nothing, so the comma supplies true; Copy and Paste answer with
  // their own result.
  if (item.HasCommand(LStdCmd_Cut) && selection) return Cut(), true;
  if (item.HasCommand(LStdCmd_Delete) && selection) return DeleteSelected(), true;
  if (item.HasCommand(LStdCmd_Paste)) return Paste() > 0;
  return false;
}

// True means the message is used up, which happens only for a name edit. A focus request returns
// false so that Handle goes on to give it to the drag and list code.
bool CEqScnList::OnCellMessage(const LMessage& in) {
  CLPoint position{-1, -1};
  CCellFrame* frame = FindCellOf(in.Origin(), &position);
  if (!frame || position.y < 0 || static_cast<size_t>(position.y) >= m_set.SceneCount()) return false;
  auto& cell = static_cast<CEqScnCell&>(*frame);
  if (in.Is(LEditText_Change) && in.Origin() == &cell.Name()) {
    m_set.SetSceneName(Undo(), static_cast<size_t>(position.y), cell.Name().GetText());
    return true;
  }
  if (in.Is(LPane_ReqFocus)) {
    // A row already selected is left alone, so focusing its name keeps a selection of several
    // rows.
    if (!Selection().Contains({0, position.y})) SelectCell({0, position.y});
    LMessage(CEqScnList_Select, this, Parent()).Send();
  }
  return false;
}

LMessage CEqScnList::Handle(const LMessage& in) {
  // Messages about destruction go straight to the base class, before any cell lookup or drag
  // tracking.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if ((in.Is(LEditText_Change) || in.Is(LPane_ReqFocus)) && OnCellMessage(in)) return LMessage::Empty();
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && DoCommand(*item)) return LMessage::Empty();
  }
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    LMessage(CEqScnList_Select, this, Parent()).Send();
    return LMessage::Empty();
  }
  return AnswerListDrag(
      m_drag, in, action, [&] { return CCellListPane::Handle(in); }, [this] { return CopyPayload(); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}

void CEqScnList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  // Drawn after the base class so that the drop mark lies over the cells.
  m_drag.DrawMark(context);
}

std::unique_ptr<CCellFrame> CEqScnList::CreateCell() { return std::make_unique<CEqScnCell>(this); }

bool CEqScnList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.x != 0 || position.y < 0 || position.y >= Rows()) return false;
  const CEqScene* scene = m_set.Scene(static_cast<size_t>(position.y));
  if (!scene) return false;
  auto& cell = static_cast<CEqScnCell&>(frame);
  // The editor is left alone when it already holds the name, as it does after a rename typed into
  // it.
  if (cell.Name().GetText() != scene->Name().View()) cell.Name().SetText(scene->Name().View());
  EqShowPane(cell.Loop(), scene->Loop());
  const auto mark = EqSceneMarkColor(scene->Mark());
  if (mark) cell.Mark().SetColor(LColorSpec::FromRGB((*mark)[0], (*mark)[1], (*mark)[2]));
  // Visibility is set either way, since a reloaded cell may have shown a mark before; mark 0
  // yields no colour and hides the pane.
  EqShowPane(cell.Mark(), mark.has_value());
  return true;
}

void CEqScnList::ApplyCellLook(CCellFrame& frame, CLPoint, bool selected) {
  static_cast<CEqScnCell&>(frame).SetHighlight(EqCellHighlight(*this, selected));
}

int32_t CEqScnList::CellSizePolicy(int32_t&, int32_t&) { return 1; }  // as wide as the list

void CEqScnList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  EqFitCellWidth(*this);
}

void CEqScnList::StateChanged(LPaneState state) {
  CCellListPane::StateChanged(state);
  if (state == LPaneState::kFocus || state == LPaneState::kUnfocus) {
    // The highlight of a selected row depends on whether the list is active, so only those rows
    // need updating.
    for (const size_t row : SelectedRows()) UpdateCell({0, static_cast<int32_t>(row)});
  }
}

void CEqScnList::OnSceneSet(void* context, uint32_t code, int32_t a, int32_t, int32_t, int32_t) {
  auto* self = static_cast<CEqScnList*>(context);
  switch (code) {
    case kEqSceneInserted:
      self->ReleaseCells();
      // An index out of range is clamped: 9 in a list of four rows inserts at 4. A removal out of
      // range is ignored instead, because clamping it would drop the wrong row.
      self->InsertRows(std::clamp(a, 0, self->Rows()), 1);
      break;
    case kEqSceneRemoved:
      self->ReleaseCells();
      if (a >= 0 && a < self->Rows()) self->RemoveRows(a, 1);
      break;
    case kEqSceneChanged:
      if (a >= 0 && a < self->Rows()) self->UpdateCell({0, a});
      break;
    default:
      break;
  }
}
