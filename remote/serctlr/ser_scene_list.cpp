/*
 * Shows a scene document as a one-column list of editable cells and turns field edits, menu
 * commands and drops into document changes and undo steps. The document leads: methods here change
 * CSerScnDoc, whose notice reaches OnDocChange, and that adds, removes or refreshes the rows. Once
 * the document has changed, the undo step is written; Restore later replays it straight on the
 * document without recording again. Clipboard, drags and undo steps carry scenes in the same chunk
 * form. A map shared by all lists leads an undo step back to its list.
 */
#include "remote/serctlr/ser_scene_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/files/stream.h"
#include "foundation/graphics/color_cache.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/scrap.h"
#include "remote/serctlr/ser_scene_doc.h"
#include "ui/dnd/drop.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kSceneCellLayout[] = "SERCTLRCELL";
constexpr char kActionNames[] = "SERCTLRLIST";
// An undo step's context: the list's number, the step kind and a row.
constexpr uint32_t kRowBits = 17;  // rows and gaps up to kMaxScenes
// A gap can equal kMaxScenes, 65536, which needs the 17th row bit. With these two bits on top, the
// list number starts at bit 19.
constexpr uint32_t kStepBits = 2;
constexpr char kSceneTypeText[] = "SCSN";
const LScrapFlavor kSceneFlavor{LStr(), kSerSceneType};
constexpr uint32_t kEditMultiLine = 1;
constexpr uint32_t kHoldPrecision = 1;  // tenths of a second
// The limit belongs to the hold field; the document's SetHold and its chunk readers do not apply
// it.
constexpr float kMaxHold = 3.0f;
constexpr float kHoldStep = 0.1f;

// Returns a copy because the buffer ends with this call, cut at the stream's length and not at
// whatever size the buffer has.
std::vector<uint8_t> SceneBytes(const CSerScene& scene) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  CSerScnDoc::WriteScene(stream, scene);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

bool SceneFromBytes(std::span<const uint8_t> bytes, CSerScene& scene) {
  LMemStrm stream{bytes};
  return CSerScnDoc::ReadScene(stream, scene);
}

// The lists undo steps can reach, by number.
std::unordered_map<uint64_t, CPlomSerCtlrScnList*>& Lists() {
  // Undo steps carry a number instead of a pointer, so a step that outlives its list finds no
  // entry here and does nothing.
  static std::unordered_map<uint64_t, CPlomSerCtlrScnList*> lists;
  return lists;
}

// Counts up from 1 and never hands out a number again, so an old undo step cannot reach a list
// made later.
uint64_t NextListId() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace

CSerCtlrCell::CSerCtlrCell(CCellListPane* list)
    : CCellFrame(list),
      m_name(this, this),
      m_command(this, this, kEditMultiLine),
      m_hold(this, this, kHoldPrecision, 0),
      m_link(this),
      m_separator(this) {
  m_command.SetTextStyle(LFont(platform::FontKind::kUser));
  m_hold.SetRange(0.0f, kMaxHold, kHoldStep);
  LStrListResRef layout;
  layout.Open(kSceneCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CSerCtlrCell::~CSerCtlrCell() = default;

void CSerCtlrCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  // The same constant bounds the strip that OverGrip tests, so the layout and the mouse handling
  // work with one width.
  engine.SetVar("grip", CPlomSerCtlrScnList::kGripWidth);
  engine.SetVar("namer", m_name_right);
}

CPlomSerCtlrScnList::CPlomSerCtlrScnList(LHandler* owner, LPane* parent, CSerScnDoc& doc)
    : CCellListPane(owner, parent, LListSelTracker::kModeRange, true, false),
      m_doc(doc),
      m_id(NextListId()),
      m_drag(this, LListPane::kRows, CListDragDropHelper::kShiftTargetsCells) {
  SetBackColor(LColorSpec::FromIndex(1));
  InsertColumns(0, 1);
  // Scenes already in the document will send no insert notice, so their rows are made here; later
  // ones arrive through OnDocChange.
  if (m_doc.Count() > 0) InsertRows(0, static_cast<int32_t>(m_doc.Count()));
  PrototypeCell();
  m_actions.Open(kActionNames, nullptr, kResTypeStrings);
  Lists()[m_id] = this;
  m_doc.AddListener(this, &OnDocChange);
}

CPlomSerCtlrScnList::~CPlomSerCtlrScnList() {
  // The document and the map both hold a plain pointer to this list, so both entries must go
  // before it does. The document therefore has to outlive the list.
  m_doc.RemoveListener(this, &OnDocChange);
  Lists().erase(m_id);
}

// ---- Undo ---------------------------------------------------------------------

uint64_t CPlomSerCtlrScnList::StepContext(Step step, uint32_t row) const noexcept {
  // List 3 with step value 1 and row 5 gives 3 * 524288 + 131072 + 5 = 1703941. Restore takes the
  // parts out with the same shifts, and a row of 131072 or more would spill into the step bits.
  return (m_id << (kRowBits + kStepBits)) | (uint64_t{step} << kRowBits) | row;
}

uint32_t CPlomSerCtlrScnList::RestoreIndex() {
  // The static registers Restore once, on first use, and all lists share the index.
  static const uint32_t index = CUndoStrm::RegisterRestore(&Restore);
  return index;
}

LStr CPlomSerCtlrScnList::ActionName(Action action) const { return m_actions.GetString(action); }

// Call this after the edit: the new value is taken from the document and compared with `before`,
// so an edit that changed nothing leaves no undo step.
void CPlomSerCtlrScnList::RecordSet(Action action, uint32_t row, const CSerScene& before, bool merge) {
  const CSerScene* after = m_doc.Scene(row);
  if (!after || *after == before) return;
  CUndoStrm step(this, StepContext(kStepSet, row), RestoreIndex(), ActionName(action).View(), CUndoStrm::kGroupNone,
                 merge ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone);
  step.WriteBlock(SceneBytes(before));  // a merged step keeps its first old value
  step.ClearSkip();
  step.WriteBlock(SceneBytes(*after));
}

// The rows must be in ascending order, because Restore inserts them front to back and removes them
// back to front. Their numbers go into the record, so the context's own row stays 0.
void CPlomSerCtlrScnList::RecordRows(Action action, Step step,
                                     const std::vector<std::pair<uint32_t, CSerScene>>& rows) {
  if (rows.empty()) return;
  CUndoStrm record(this, StepContext(step, 0), RestoreIndex(), ActionName(action).View());
  record.WriteU32(static_cast<uint32_t>(rows.size()));
  for (const auto& [row, scene] : rows) {
    record.WriteU32(row);
    record.WriteBlock(SceneBytes(scene));
  }
  // The count stands at both ends: redo reads it from the front, undo pops it from the back.
  record.WriteU32(static_cast<uint32_t>(rows.size()));
}

// Copies the scenes in ascending row order, so the result stays good after the rows are removed
// and suits RecordRows as it is.
std::vector<std::pair<uint32_t, CSerScene>> CPlomSerCtlrScnList::SelectedScenes() const {
  std::vector<std::pair<uint32_t, CSerScene>> rows;
  for (int32_t row = 0; row < Rows(); ++row) {
    const CSerScene* scene = m_doc.Scene(static_cast<uint32_t>(row));
    if (scene && Selection().Contains({0, row})) rows.emplace_back(static_cast<uint32_t>(row), *scene);
  }
  return rows;
}

void CPlomSerCtlrScnList::Restore(uint64_t context, CUndoStrm& stream, bool redo) {
  const auto found = Lists().find(context >> (kRowBits + kStepBits));
  if (found == Lists().end()) return;
  CPlomSerCtlrScnList& list = *found->second;
  CSerScnDoc& doc = list.m_doc;
  const auto step = static_cast<Step>((context >> kRowBits) & ((1u << kStepBits) - 1));
  const auto row = static_cast<uint32_t>(context & ((1u << kRowBits) - 1));
  LGrowBuffer<uint8_t> block;
  if (step == kStepSet) {
    CSerScene scene;
    // The value to apply is read last: the new one forwards, the old one backwards.
    uint32_t size = 0;
    // The stream holds the old value, then the new one. Redo reads forwards past the old; undo
    // pops the new off the end first. Both calls fill the same block, and `size` belongs to the
    // second.
    if (redo) {
      stream.ReadBlock(block);
      size = stream.ReadBlock(block);
    } else {
      stream.PopBlock(block);
      size = stream.PopBlock(block);
    }
    // Everything is checked before the document is touched, so a damaged block or a row that no
    // longer exists changes nothing.
    if (stream.Failed() || !SceneFromBytes({block.Data(), size}, scene) || row >= doc.Count()) return;
    doc.SetScene(row, scene);
    list.SelectCell({0, static_cast<int32_t>(row)});
    return;
  }
  if (step == kStepMoved) {
    const uint32_t to = redo ? stream.ReadU32() : stream.PopU32();
    if (stream.Failed() || row >= doc.Count() || to > doc.Count()) return;
    // `to` is a gap counted before the scene was taken out, so a move down ends one row above it:
    // row 1 to gap 4 lands on row 3.
    const uint32_t moved_to = row < to ? to - 1 : to;
    if (redo) {
      doc.Move(row, to);
      list.SelectCell({0, static_cast<int32_t>(moved_to)});
    } else {
      // The way back also needs a gap. Row 1 moved to gap 4 sits on 3 and returns with Move(3, 1);
      // row 3 moved to gap 1 sits on 1 and returns with Move(1, 4), which lands on 3.
      doc.Move(moved_to, row < to ? row : row + 1);
      list.SelectCell({0, static_cast<int32_t>(row)});
    }
    return;
  }
  std::vector<std::pair<uint32_t, CSerScene>> rows;
  const uint32_t count = redo ? stream.ReadU32() : stream.PopU32();
  for (uint32_t k = 0; k < count && !stream.Failed(); ++k) {
    std::pair<uint32_t, CSerScene> entry;
    uint32_t size = 0;
    if (redo) {
      entry.first = stream.ReadU32();
      size = stream.ReadBlock(block);
    } else {
      // Each entry was written as row, then scene, so popping yields the scene first.
      size = stream.PopBlock(block);
      entry.first = stream.PopU32();
    }
    if (stream.Failed() || !SceneFromBytes({block.Data(), size}, entry.second)) return;
    rows.push_back(std::move(entry));
  }
  if (stream.Failed()) return;
  // Popping delivered the last entry first; the loops below need ascending rows again.
  if (!redo) std::reverse(rows.begin(), rows.end());
  list.ClearSelection();
  // Removed rows come back (and inserted ones go) on undo, and the reverse on redo.
  if ((step == kStepRemoved) != redo) {
    // Going upwards, each saved row is right when its turn comes. If B and D were removed from A B
    // C D, B goes back at 1 and makes A B C, and then D fits at 3.
    for (const auto& [at, scene] : rows) {
      const int32_t made = doc.InsertNew(at);
      if (made < 0) return;
      doc.SetScene(static_cast<uint32_t>(made), scene);
      list.AddToSelection({0, made});
    }
  } else {
    // Going downwards, a removal does not shift the rows still to be removed.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      if (it->first < doc.Count()) doc.Remove(it->first);
    }
  }
}

// The document already holds the change when this runs, while Rows() keeps the old count until the
// rows are adjusted here. A port change concerns no row and falls to the default case.
void CPlomSerCtlrScnList::OnDocChange(void* context, uint32_t kind, uint32_t index) {
  auto& self = *static_cast<CPlomSerCtlrScnList*>(context);
  const auto row = static_cast<int32_t>(index);
  switch (kind) {
    case CSerScnDoc::kInserted:
      self.ReleaseCells();
      self.InsertRows(row, 1);
      break;
    case CSerScnDoc::kRemoved:
      self.ReleaseCells();
      if (row < self.Rows()) self.RemoveRows(row, 1);
      break;
    case CSerScnDoc::kChanged:
      self.UpdateCell({0, row});
      break;
    default:
      break;
  }
}

void CPlomSerCtlrScnList::SetTarget(std::string_view target, uint32_t kind) {
  m_target = target;
  m_kind = kind;
}

void CPlomSerCtlrScnList::SetRunning(int32_t row) {
  if (row == m_running) return;
  const int32_t old = m_running;
  // Stored before the redraw is asked for, so that Draw finds the new row. Only the old and new
  // rows are invalidated, and -1 stands for none.
  m_running = row;
  for (int32_t changed : {old, row}) {
    if (changed >= 0 && changed < Rows()) InvalRegion(CLRegion::Create(CellRect({0, changed})));
  }
}

void CPlomSerCtlrScnList::SetNameRight(int32_t right) {
  m_name_right = std::max(right, 0);
  // The width reaches cells in two ways: the prototype is told here, and cells made later get it
  // in CreateCell.
  ReleaseCells();
  if (auto* prototype = static_cast<CSerCtlrCell*>(PrototypeCell())) prototype->SetNameRight(m_name_right);
  UpdateAllCells();
}

// With several rows selected this is the topmost one, which Paste and NewScene take as their
// place.
int32_t CPlomSerCtlrScnList::SelectedRow() const {
  const CLRegion& selection = Selection();
  if (selection.IsNull()) return -1;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (selection.Contains({0, row})) return row;
  }
  return -1;
}

// Each selected scene adds two items: its chunk, which Paste reads, and a cue sheet operation that
// names the scene and the current target. With nothing selected the handle is null, and Copy then
// leaves the clipboard alone.
LHandle<LScrapData> CPlomSerCtlrScnList::CopyPayload() const {
  LHandle<LScrapData> scrap(new LScrapData(kSceneTypeText));
  bool any = false;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (!Selection().Contains({0, row})) continue;
    const CSerScene* scene = m_doc.Scene(static_cast<uint32_t>(row));
    if (!scene) continue;
    AddScrapItem(*scrap, kSceneTypeText, kSerSceneType, SceneBytes(*scene), 0);
    PutCueSheetOp(*scrap, "Serial", m_target, static_cast<int32_t>(m_kind), scene->name.View());
    any = true;
  }
  return any ? scrap : LHandle<LScrapData>();
}

void CPlomSerCtlrScnList::Copy() {
  LHandle<LScrapData> scrap = CopyPayload();
  if (scrap && LScrap::Current()) LScrap::Current()->Put(LHandle<LScrapProvider>(scrap.Get()));
}

uint32_t CPlomSerCtlrScnList::Paste() {
  LScrap* scrap = LScrap::Current();
  if (!scrap) return 0;
  // Pasting goes in front of the topmost selected row, or at the end without a selection. Three
  // scenes pasted at row 2 take 2, 3 and 4, and the old row 2 becomes 5.
  int32_t at = SelectedRow();
  if (at < 0) at = Rows();
  ClearSelection();
  uint32_t pasted = 0;
  std::vector<std::pair<uint32_t, CSerScene>> inserted;
  for (size_t item = 0;; ++item) {
    const std::optional<std::vector<uint8_t>> bytes = scrap->Read(kSceneTypeText, item);
    if (!bytes) break;
    CSerScene scene;
    LMemStrm stream{std::span<const uint8_t>(*bytes)};
    // An item that cannot be read ends the paste, but the scenes inserted before it stay and are
    // recorded below.
    if (!CSerScnDoc::ReadScene(stream, scene)) break;
    const int32_t row = m_doc.InsertNew(static_cast<uint32_t>(at));
    if (row < 0) break;
    m_doc.SetScene(static_cast<uint32_t>(row), scene);
    AddToSelection({0, row});
    inserted.emplace_back(static_cast<uint32_t>(row), scene);
    at = row + 1;
    ++pasted;
  }
  // One record covers all pasted rows, so a single undo takes the whole paste back.
  RecordRows(kActPaste, kStepInserted, inserted);
  return pasted;
}

void CPlomSerCtlrScnList::DeleteSelected() { RemoveSelected(kActDelete); }

void CPlomSerCtlrScnList::RemoveSelected(Action action) {
  // The copies are taken first, because removing the rows destroys the scenes that the undo step
  // must keep.
  const std::vector<std::pair<uint32_t, CSerScene>> removed = SelectedScenes();
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) m_doc.Remove(it->first);
  ClearSelection();
  RecordRows(action, kStepRemoved, removed);
}

int32_t CPlomSerCtlrScnList::NewScene() {
  CLPoint focus{-1, -1};
  int32_t row = SelectedRow();
  // The new scene follows the topmost selected row, else the focused one, else it goes to the end.
  if (row < 0 && GetFocusCell(focus)) row = focus.y;
  const uint32_t at = row < 0 ? m_doc.Count() : static_cast<uint32_t>(row + 1);
  const int32_t made = m_doc.InsertNew(at);
  if (made < 0) return -1;
  SelectCell({0, made});
  // The record keeps the scene as made, so redo brings back its hold even if the last hold has
  // changed since.
  RecordRows(kActNew, kStepInserted, {{static_cast<uint32_t>(made), *m_doc.Scene(static_cast<uint32_t>(made))}});
  return made;
}

void CPlomSerCtlrScnList::ReadyMenus(LMenuBar& bar) {
  if (SelectedRow() >= 0) {
    bar.EnableCommand(LStdCmd_Cut);
    bar.EnableCommand(LStdCmd_Copy);
    bar.EnableCommand(LStdCmd_Delete);
  }
  if (LScrap::Current() && LScrap::Current()->HasType(kSceneTypeText)) bar.EnableCommand(LStdCmd_Paste);
}

bool CPlomSerCtlrScnList::OnCellEdit(const LMessage& in) {
  CLPoint position{-1, -1};
  CCellFrame* frame = FindCellOf(in.Origin(), &position);
  if (!frame || position.y < 0 || static_cast<uint32_t>(position.y) >= m_doc.Count()) return false;
  auto& cell = static_cast<CSerCtlrCell&>(*frame);
  const auto row = static_cast<uint32_t>(position.y);
  // A copy, not a reference: the setters below overwrite this scene in place, and RecordSet needs
  // the old values.
  const CSerScene before = *m_doc.Scene(row);
  Action action = kActName;
  if (in.Is(LEditText_Change) && in.Origin() == &cell.Name()) {
    m_doc.SetName(row, cell.Name().GetText());
  } else if (in.Is(LEditText_Change) && in.Origin() == &cell.Command()) {
    action = kActCommand;
    m_doc.SetCommand(row, cell.Command().GetText());
  } else if (in.Is(CNumVol_Fix) && in.Origin() == &cell.Hold()) {
    action = kActHold;
    // Rounds to tenths, so 1.26 becomes 12.6, then 13, then 1.3. The result also becomes the
    // starting hold for new scenes in every document.
    const float hold = std::round(cell.Hold().GetValue() * 10.0f) / 10.0f;
    CSerScnDoc::LastHold() = hold;
    m_doc.SetHold(row, hold);
  } else if (in.Is(LStdCheck_Change) && in.Origin() == &cell.Link()) {
    action = kActLink;
    m_doc.SetLink(row, cell.Link().IsChecked());
  } else {
    return false;
  }
  // A further edit of the row edited last asks to join the previous undo step, so typing does not
  // have to leave a step per keystroke.
  RecordSet(action, row, before, position.y == m_last_edit_row);
  m_last_edit_row = position.y;
  return true;
}

bool CPlomSerCtlrScnList::OverGrip() {
  const LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return false;
  const LMousePoint where = mouse->Location();
  // Uses the mouse's current location, not one from a message, so it answers for the moment of the
  // call.
  const CLPoint point = GlobalToLocal({where.x, where.y});
  const CLPoint cell = CellAt(point);
  if (cell.x != 0 || cell.y < 0 || cell.y >= Rows() || !m_doc.Scene(static_cast<uint32_t>(cell.y))) return false;
  return point.x - CellRect(cell).left < kGripWidth;
}

bool CPlomSerCtlrScnList::DropScene(std::span<const uint8_t> bytes) {
  CSerScene scene;
  LMemStrm stream{bytes};
  if (!CSerScnDoc::ReadScene(stream, scene)) return false;
  const int32_t mark = m_drag.MarkPosition().y;
  // A mark equal to Rows() is the gap after the last row and is allowed for insertions; for a drop
  // onto a row, the null scene below rejects it.
  if (mark < 0 || mark > Rows()) return false;
  const auto at = static_cast<uint32_t>(mark);
  const int32_t effect = m_drag.ChosenEffect();
  if (effect == kDropAdd) {
    // Onto the row under the pointer: only what it sends changes.
    const CSerScene* target = m_doc.Scene(at);
    if (!target) return false;
    const CSerScene before = *target;
    CSerScene changed = before;
    // The target keeps its own name and link, so whatever runs it by name still finds it.
    changed.command = scene.command;
    changed.hold = scene.hold;
    m_doc.SetScene(at, changed);
    SelectCell({0, mark});
    RecordSet(kActDrop, at, before, false);
    return true;
  }
  // Without a source row in this list, a move from elsewhere falls through to the insertion below.
  const int32_t source = m_drag.IsOwnDrag() ? m_drag.SourceCell().y : -1;
  if (effect == kDropMove && source >= 0 && source < Rows()) {
    m_doc.Move(static_cast<uint32_t>(source), at);
    SelectCell({0, source < mark ? mark - 1 : mark});
    // The context keeps the source row and the stream only the gap; Restore works out the landing
    // row from the two.
    CUndoStrm step(this, StepContext(kStepMoved, static_cast<uint32_t>(source)), RestoreIndex(),
                   ActionName(kActDrop).View());
    step.WriteU32(at);
    return true;
  }
  const int32_t row = m_doc.InsertNew(at);
  if (row < 0) return false;
  m_doc.SetScene(static_cast<uint32_t>(row), scene);
  SelectCell({0, row});
  RecordRows(kActDrop, kStepInserted, {{static_cast<uint32_t>(row), scene}});
  return true;
}

void CPlomSerCtlrScnList::TrackDrop(int32_t action) {
  LDropReader reader(m_drag.Drag());
  if (action == CListDragDropHelper::kEntered) {
    if (reader.HasFlavor(kSceneFlavor)) m_drag.SetEffect(kDropAsOffered);
    return;
  }
  const std::optional<std::span<const uint8_t>> bytes = reader.GetFlavorData(kSceneFlavor, 0);
  const bool done = bytes && DropScene(*bytes);
  // Reports no effect when the drop was refused. The qualified name calls the base helper's
  // SetEffect directly.
  m_drag.CListDropHelper::SetEffect(done ? m_drag.ChosenEffect() : kDropNone);
}

LMessage CPlomSerCtlrScnList::Handle(const LMessage& in) {
  // Teardown messages go straight to the base class, before anything below looks at their origin
  // or the document.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if ((in.Is(LEditText_Change) || in.Is(CNumVol_Fix) || in.Is(LStdCheck_Change)) && OnCellEdit(in)) {
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      // The comma runs the command and then returns an empty message. Without a selection the test
      // fails and the message travels on.
      if (item->HasCommand(LStdCmd_Copy) && SelectedRow() >= 0) return Copy(), LMessage::Empty();
      if (item->HasCommand(LStdCmd_Cut) && SelectedRow() >= 0) {
        Copy();
        RemoveSelected(kActCut);
        return LMessage::Empty();
      }
      if (item->HasCommand(LStdCmd_Delete) && SelectedRow() >= 0) return DeleteSelected(), LMessage::Empty();
      if (item->HasCommand(LStdCmd_Paste)) return Paste(), LMessage::Empty();
    }
  }
  // Only the grip starts a drag or runs a scene; the rest of a row belongs
  // to its fields.
  if (in.Is(LMouse_Click) && !OverGrip()) return CCellListPane::Handle(in);
  // A click that never became a drag runs its scene.
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    // The parent is told only that a scene was chosen; it has to ask the list which one.
    if (SelectedRow() >= 0) LMessage(CPlomSerCtlrScnList_Select, this, Parent()).Send();
    return LMessage::Empty();
  }
  return AnswerListDrag(
      m_drag, in, action, [&] { return CCellListPane::Handle(in); }, [this] { return CopyPayload(); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}

void CPlomSerCtlrScnList::Draw(LDrawContext& context) {
  // The rows are drawn first, so the drop mark and the running bar lie on top of them.
  CCellListPane::Draw(context);
  m_drag.DrawMark(context);
  if (m_running < 0 || m_running >= Rows()) return;
  const CLRect cell = CellRect({0, m_running});
  const LHandle<LColor> green = LColor::FromRGB(LRGB{0, 255, 0});
  context.FillRect(CLRect{cell.left, cell.bottom - kRunningBarHeight, cell.right, cell.bottom}, green.Get(), 0);
}

std::unique_ptr<CCellFrame> CPlomSerCtlrScnList::CreateCell() {
  auto cell = std::make_unique<CSerCtlrCell>(this);
  cell->SetNameRight(m_name_right);
  return cell;
}

bool CPlomSerCtlrScnList::LoadCell(CCellFrame& frame, CLPoint position) {
  const CSerScene* scene = position.y >= 0 ? m_doc.Scene(static_cast<uint32_t>(position.y)) : nullptr;
  // The document can be shorter than the list between a removal and its notice, so a row without a
  // scene is refused.
  if (!scene) return false;
  auto& cell = static_cast<CSerCtlrCell&>(frame);
  cell.Name().SetText(scene->name.View());
  cell.Command().SetText(scene->command.View());
  cell.Hold().SetValue(scene->hold);
  cell.Link().SetChecked(scene->link);
  return true;
}

int32_t CPlomSerCtlrScnList::CellSizePolicy(int32_t&, int32_t&) { return 1; }  // as wide as the list

void CPlomSerCtlrScnList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  FitWidth();
}

void CPlomSerCtlrScnList::FitWidth() {
  const int32_t width = Frame().right - Frame().left;
  // An empty frame or an unchanged width leaves the cells alone; the height is passed back as it
  // was.
  if (width > 0 && width != CellWidth()) SetCellSize(width, CellHeight());
}
