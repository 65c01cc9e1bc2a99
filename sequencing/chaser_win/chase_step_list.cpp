/*
 * Shows the steps of one chase as numbered rows and lets them be copied, pasted, removed, replaced
 * and moved through edit commands and drags. Edits go to the chase set, whose notices come back
 * through SetChanged and Reload to fit the row count to the chase. Steps travel as console scene
 * items on the clipboard and in drags, but as fixed-size frame records in undo steps. An undo step
 * names its list by id, so the static restore routine can find the list and apply the edit
 * backwards or forwards.
 */
#include "sequencing/chaser_win/chase_step_list.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "console/window/dmx_line_state.h"
#include "ui/dnd/drop.h"
#include "engine/dmx/dmx_frame.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "foundation/records/rec.h"
#include "foundation/runtime/scrap.h"
#include "sequencing/chaser/chase_set.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/font.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

// An undo step's context: the list id, then the kind of step, then the chase.
constexpr uint32_t kStepListIdShift = 32;
constexpr uint32_t kStepKindShift = 28;
// The chase index must fit in the low 28 bits or it would spill into the kind. List 3 moving a
// step of chase 5 gives 0x330000005: id 3, kind 3, chase 5.
constexpr uint64_t kStepChaseMask = (uint64_t{1} << kStepKindShift) - 1;
// The values are packed into four bits of the undo context, so a new kind must stay below 16.
enum StepUndoKind : uint64_t { kStepsRemoved = 0, kStepsInserted = 1, kStepsReplaced = 2, kStepsMoved = 3 };
// CHSTPLIST 0-3: the undo step names.
constexpr char kStepListTexts[] = "CHSTPLIST";
constexpr uint32_t kStepActCut = 0;
constexpr uint32_t kStepActDelete = 1;
constexpr uint32_t kStepActPaste = 2;
constexpr uint32_t kStepActDrop = 3;
constexpr size_t kFrameRecord = 2 + CDmxFrame::kMaxLength;  // u16 length, then 513 bytes

// Undo steps hold an id instead of a pointer, so a step that outlives its list finds no entry here
// and does nothing.
std::map<uint64_t, CPlomChaseStepList*>& StepLists() {
  static std::map<uint64_t, CPlomChaseStepList*> lists;
  return lists;
}

// Ids start at 1 and are not handed out again, which keeps an old undo step from reaching a list
// created later.
uint64_t NextStepListId() {
  static uint64_t next = 0;
  return ++next;
}

// The length goes first, high byte first: 512 becomes 2, 0. The record has the same size whatever
// the length, which FrameFromRecord relies on.
std::vector<uint8_t> FrameRecord(const CDmxFrame& frame) {
  std::vector<uint8_t> bytes(kFrameRecord, 0);
  bytes[0] = static_cast<uint8_t>(frame.Length() >> 8);
  bytes[1] = static_cast<uint8_t>(frame.Length() & 0xFF);
  std::copy(frame.Data().begin(), frame.Data().end(), bytes.begin() + 2);
  return bytes;
}

// Refuses a block of any other size, including the empty block that stands for a missing before or
// after state. A length above the maximum is cut down to it.
bool FrameFromRecord(std::span<const uint8_t> bytes, CDmxFrame& frame) {
  if (bytes.size() != kFrameRecord) return false;
  const uint32_t length = (uint32_t{bytes[0]} << 8) | bytes[1];
  frame.SetLength(std::min<uint32_t>(length, CDmxFrame::kMaxLength));
  std::copy(bytes.begin() + 2, bytes.end(), frame.Data().begin());
  return true;
}

constexpr char kStepTypeText[] = "FDST";
constexpr int32_t kMarkWidth = 8;

// A console scene record holding the step's frame as its levels.
std::vector<uint8_t> StepItemBytes(const CDmxFrame& step) {
  CSceneHandle scene;
  // An empty result means failure; CopyPayload then gives up the whole payload.
  if (!scene.CreateNew()) return {};
  scene.SetLevels(nullptr, step.Data().data(), step.Length());
  return SceneItemBytes(scene.Record());
}

// The levels of an 'FDST' item as a whole frame; false when it is no scene.
bool StepFromItem(std::span<const uint8_t> bytes, CDmxFrame& frame) {
  LRecPtr record = ReadSceneItem(bytes);
  if (!record) return false;
  CSceneHandle scene;
  if (!scene.AssignRecord(std::move(record))) return false;
  frame.SetLength(CDmxFrame::kMaxLength);
  uint8_t* const levels = frame.Data().data();
  const uint32_t read = scene.GetLevels(levels, CDmxFrame::kMaxLength);
  // Callers reuse one frame for several items, so slots the scene did not fill must be cleared or
  // they would keep the levels of the item before.
  for (uint32_t slot = read; slot < CDmxFrame::kMaxLength; ++slot) levels[slot] = 0;
  return true;
}

}  // namespace

CPlomChaseStepList::CPlomChaseStepList(LHandler* owner, LPane* parent, CChaseSet& set)
    : CTextListPane(owner, parent, LListSelTracker::kModeMultiple),
      CChsListEdits(kStepTypeText, kStepActCut, kStepActDelete),
      m_set(set),
      m_id(NextStepListId()) {
  StepLists()[m_id] = this;
  SetFont(LFont(platform::FontKind::kSmallSystem));
  InsertColumns(0, 1);
  m_set.AddListener(this, &CPlomChaseStepList::SetChanged);
}

CPlomChaseStepList::~CPlomChaseStepList() {
  // The set outlives the list, so the listener has to go before this pointer becomes invalid.
  m_set.RemoveListener(this, &CPlomChaseStepList::SetChanged);
  StepLists().erase(m_id);
}

uint32_t CPlomChaseStepList::RestoreIndex() {
  static const uint32_t index = CUndoStrm::RegisterRestore(&Restore);
  return index;
}

// Writes one undo step for all rows of an edit; an edit that touched nothing leaves none. For a
// move, the single entry's row is the landing place and its before block holds the origin row.
void CPlomChaseStepList::Record(uint32_t action, uint64_t step, uint32_t chase, const std::vector<SStepBytes>& steps) {
  if (steps.empty()) return;
  LStrListResRef names;
  names.Open(LResKey(kStepListTexts), nullptr, kResTypeStrings);
  CUndoStrm record(this, (m_id << kStepListIdShift) | (step << kStepKindShift) | chase, RestoreIndex(),
                   names.GetString(action).View());
  record.WriteU32(static_cast<uint32_t>(steps.size()));
  for (const SStepBytes& each : steps) {
    record.WriteU32(each.row);
    record.WriteBlock(each.before);
    record.WriteBlock(each.after);
  }
  // The count is written at both ends because redo reads from the front, while undo pops from the
  // back and needs the count first.
  record.WriteU32(static_cast<uint32_t>(steps.size()));
}

void CPlomChaseStepList::Restore(uint64_t context, CUndoStrm& stream, bool redo) {
  const auto found = StepLists().find(context >> kStepListIdShift);
  if (found == StepLists().end()) return;
  CPlomChaseStepList& list = *found->second;
  const uint64_t step = (context >> kStepKindShift) & 0xF;
  const auto chase = static_cast<uint32_t>(context & kStepChaseMask);
  std::vector<SStepBytes> steps;
  LGrowBuffer<uint8_t> block;
  // Redo reads row, before, after; undo pops the same fields in the opposite order. A change to
  // the layout in Record has to be made in both branches below.
  const uint32_t count = redo ? stream.ReadU32() : stream.PopU32();
  for (uint32_t k = 0; k < count && !stream.Failed() && k < CChase::kMaxSteps; ++k) {
    SStepBytes each;
    // The block's size first: reading may move its storage.
    auto take = [&block](std::vector<uint8_t>& into, uint32_t size) { into.assign(block.Data(), block.Data() + size); };
    if (redo) {
      each.row = stream.ReadU32();
      const uint32_t before = stream.ReadBlock(block);
      take(each.before, before);
      const uint32_t after = stream.ReadBlock(block);
      take(each.after, after);
    } else {
      const uint32_t after = stream.PopBlock(block);
      take(each.after, after);
      const uint32_t before = stream.PopBlock(block);
      take(each.before, before);
      each.row = stream.PopU32();
    }
    steps.push_back(std::move(each));
  }
  // Nothing has been changed up to here, so a damaged stream or a chase that is gone leaves the
  // set as it was.
  if (stream.Failed() || !list.m_set.Chase(chase)) return;
  if (step == kStepsMoved) {
    // Recorded as one step whose "before" row is where it came from and
    // whose row is where it landed.
    if (steps.size() != 1 || steps.front().before.size() != sizeof(uint32_t)) return;
    uint32_t from = 0;
    std::memcpy(&from, steps.front().before.data(), sizeof from);
    const uint32_t landed = steps.front().row;
    if (redo) list.MoveStep(chase, from, landed);
    else list.MoveStep(chase, landed, from);
    return;
  }
  // Undo pops the rows last first, so both directions are brought into ascending order before the
  // loops below rely on it.
  std::sort(steps.begin(), steps.end(), [](const SStepBytes& a, const SStepBytes& b) { return a.row < b.row; });
  CDmxFrame frame;
  if (step == kStepsReplaced) {
    for (const SStepBytes& each : steps) {
      if (FrameFromRecord(redo ? each.after : each.before, frame)) list.m_set.ReplaceStep(chase, each.row, frame);
    }
    return;
  }
  // Undoing an insert or redoing a removal takes the steps out, the last
  // first; the other two put them back, the first first.
  if ((step == kStepsInserted) != redo) {
    // Going from the last row up keeps the remaining indices valid: with rows 2 and 5, removing 2
    // first would shift the other step to 4.
    for (auto each = steps.rbegin(); each != steps.rend(); ++each) list.m_set.RemoveStep(chase, each->row);
    return;
  }
  for (const SStepBytes& each : steps) {
    // A removed step has its frame in before, an inserted one in after, so whichever block is
    // filled is the frame to put back. Ascending order makes each recorded row the right index
    // again.
    if (!FrameFromRecord(each.before.empty() ? each.after : each.before, frame)) return;
    list.m_set.InsertStep(chase, each.row, frame);
  }
}

void CPlomChaseStepList::SetChanged(void* context, uint32_t kind, uint32_t index) {
  auto* const self = static_cast<CPlomChaseStepList*>(context);
  if (self->m_chase < 0) return;
  const auto shown = static_cast<uint32_t>(self->m_chase);
  switch (kind) {
    case CChaseSet::kStepsChanged:
      if (index == shown) self->Reload();
      break;
    case CChaseSet::kInserted:
    case CChaseSet::kRemoved:
      // The shown chase moved or went: the window shows the selection again.
      if (index <= shown) self->ShowChase(kNoChase);
      break;
    default:
      break;
  }
}

void CPlomChaseStepList::Reload() {
  const CChase* chase = m_chase >= 0 ? m_set.Chase(static_cast<uint32_t>(m_chase)) : nullptr;
  const int32_t want = chase ? static_cast<int32_t>(chase->StepCount()) : 0;
  // Rows come and go at the end only, wherever the step was changed, because a row displays just
  // its number. The selection therefore does not follow a step that shifts.
  if (Rows() > want) RemoveRows(want, Rows() - want);
  if (Rows() < want) InsertRows(Rows(), want - Rows());
  CellSizeChanged();
}

void CPlomChaseStepList::ShowChase(int32_t chase) {
  if (chase < 0 || !m_set.Chase(static_cast<uint32_t>(chase))) chase = kNoChase;
  // Showing the same chase again keeps the selection and the current-step mark; another chase
  // drops both, as they are row numbers of the old one.
  if (chase != m_chase) {
    ClearSelection();
    m_current = -1;
  }
  m_chase = chase;
  Reload();
}

void CPlomChaseStepList::SetCurrentStep(int32_t step) {
  if (step == m_current) return;
  const int32_t old = m_current;
  m_current = step;
  // Only the row losing the mark and the row gaining it are redrawn. Either may lie outside the
  // list, as -1 means no mark and the steps may have become fewer.
  if (old >= 0 && old < Rows()) InvalRegion(CLRegion::Create(CellRect({0, old})));
  if (step >= 0 && step < Rows()) InvalRegion(CLRegion::Create(CellRect({0, step})));
}

std::vector<uint32_t> CPlomChaseStepList::SelectedRows() const { return SelectedListRows(*this); }

int32_t CPlomChaseStepList::SelectedRow() const {
  const std::vector<uint32_t> rows = SelectedRows();
  return rows.empty() ? -1 : static_cast<int32_t>(rows.front());
}

LHandle<LScrapData> CPlomChaseStepList::CopyPayload() const {
  const CChase* chase = m_chase >= 0 ? m_set.Chase(static_cast<uint32_t>(m_chase)) : nullptr;
  const std::vector<uint32_t> rows = SelectedRows();
  if (!chase || rows.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData(kStepTypeText));
  for (const uint32_t row : rows) {
    const CDmxFrame* step = chase->Step(row);
    if (!step) continue;
    const std::vector<uint8_t> bytes = StepItemBytes(*step);
    // One step that cannot be packed discards the whole payload, so a copy does not silently lack
    // a step.
    if (bytes.empty() || !AddScrapItem(scrap->Items(), "", SceneDragFlavor().code, bytes, 0)) return {};
  }
  return scrap;
}

void CPlomChaseStepList::RemoveSelected(uint32_t action) {
  const CChase* chase = m_chase >= 0 ? m_set.Chase(static_cast<uint32_t>(m_chase)) : nullptr;
  if (!chase) return;
  const auto index = static_cast<uint32_t>(m_chase);
  const std::vector<uint32_t> rows = SelectedRows();
  std::vector<SStepBytes> removed;
  for (const uint32_t row : rows) {
    // The frames are saved before any step is removed, since undo needs their contents.
    if (const CDmxFrame* step = chase->Step(row)) removed.push_back({row, FrameRecord(*step), {}});
  }
  // Reload trims rows at the end, so a selection left standing would pass to the steps that move
  // up into the removed rows.
  ClearSelection();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_set.RemoveStep(index, *row);
  Record(action, kStepsRemoved, index, removed);
}

uint32_t CPlomChaseStepList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!clipboard || m_chase < 0) return 0;
  const platform::ClipboardEntry entry = clipboard->ReadEntry(kStepTypeText);
  const int32_t selected = SelectedRow();
  // Pasted steps go in before the first selected row, or at the end without a selection. With row
  // 2 selected, three items land at 2, 3 and 4.
  auto at = static_cast<uint32_t>(selected >= 0 ? selected : Rows());
  uint32_t pasted = 0;
  CDmxFrame frame;
  std::vector<SStepBytes> inserted;
  for (size_t k = 0; k < entry.Count(); ++k) {
    const std::optional<std::span<const uint8_t>> bytes = entry.Item(k);
    // The first item that is no scene, or an insert the set refuses, ends the paste; steps already
    // inserted stay and are recorded as one undo step.
    if (!bytes || !StepFromItem(*bytes, frame)) break;
    if (m_set.InsertStep(static_cast<uint32_t>(m_chase), at, frame) < 0) break;
    inserted.push_back({at, {}, FrameRecord(frame)});
    ++at;
    ++pasted;
  }
  Record(kStepActPaste, kStepsInserted, static_cast<uint32_t>(m_chase), inserted);
  return pasted;
}

// With `replace`, `row` is an existing step to overwrite; otherwise it is a gap from 0 to the step
// count. A valid `source` turns the insert into a move within this chase.
bool CPlomChaseStepList::DropFrame(std::span<const uint8_t> bytes, uint32_t row, bool replace, int32_t source) {
  const CChase* chase = m_chase >= 0 ? m_set.Chase(static_cast<uint32_t>(m_chase)) : nullptr;
  if (!chase) return false;
  const auto index = static_cast<uint32_t>(m_chase);
  CDmxFrame frame;
  if (!StepFromItem(bytes, frame)) return false;
  if (replace) {
    if (row >= chase->StepCount()) return false;
    const std::vector<uint8_t> before = FrameRecord(*chase->Step(row));
    m_set.ReplaceStep(index, row, frame);
    Record(kStepActDrop, kStepsReplaced, index, {{row, before, FrameRecord(frame)}});
    return true;
  }
  if (row > chase->StepCount()) return false;
  if (source >= 0 && static_cast<uint32_t>(source) < chase->StepCount()) {
    // A move onto the step itself or the gap below it changes nothing.
    const auto from = static_cast<uint32_t>(source);
    if (row == from || row == from + 1) return true;
    // Taking the step out closes up the rows below it: from 1 to gap 4 lands at 3, while from 4 to
    // gap 1 lands at 1.
    const uint32_t landed = from < row ? row - 1 : row;
    if (!MoveStep(index, from, landed)) return false;
    std::vector<uint8_t> origin(sizeof from);
    std::memcpy(origin.data(), &from, sizeof from);
    Record(kStepActDrop, kStepsMoved, index, {{landed, origin, {}}});
    return true;
  }
  const int32_t at = m_set.InsertStep(index, row, frame);
  if (at < 0) return false;
  Record(kStepActDrop, kStepsInserted, index, {{static_cast<uint32_t>(at), {}, FrameRecord(frame)}});
  SelectCell({0, at});
  return true;
}

// Records no undo step itself, because Restore calls it too; DropFrame does the recording.
bool CPlomChaseStepList::MoveStep(uint32_t chase, uint32_t from, uint32_t landed) {
  const CChase* shown = m_set.Chase(chase);
  if (!shown || from >= shown->StepCount() || landed >= shown->StepCount() || from == landed) return false;
  // A copy goes in at the gap that leaves it at `landed`, then the original
  // comes out.
  CDmxFrame frame;
  frame.Assign(*shown->Step(from));
  const uint32_t gap = landed > from ? landed + 1 : landed;
  if (m_set.InsertStep(chase, gap, frame) < 0) return false;
  // In A B C D E, moving 1 to 3 inserts B at gap 4 and removes index 1, giving A C D B E. Moving 3
  // to 1 inserts D at gap 1, which pushes the original to 4, hence from + 1.
  m_set.RemoveStep(chase, from < gap ? from : from + 1);
  if (m_chase == static_cast<int32_t>(chase)) SelectCell({0, static_cast<int32_t>(landed)});
  return true;
}

void CPlomChaseStepList::TrackDrop(int32_t action) {
  LDropReader reader(m_drag.Drag());
  if (action == CListDragDropHelper::kEntered) {
    // The drag is accepted only while a chase is shown and the drag offers a scene.
    if (m_chase >= 0 && reader.HasFlavor(SceneDragFlavor())) m_drag.SetEffect(kDropAsOffered);
    return;
  }
  const std::optional<std::span<const uint8_t>> bytes = reader.GetFlavorData(SceneDragFlavor(), 0);
  const int32_t mark = m_drag.MarkPosition().y;
  const int32_t effect = m_drag.ChosenEffect();
  // Only a move of this list's own drag has a source row; a copy or a drag from elsewhere passes
  // -1 and inserts a new step.
  const int32_t source = m_drag.IsOwnDrag() && effect == kDropMove ? m_drag.SourceCell().y : -1;
  const bool done = bytes && mark >= 0 && DropFrame(*bytes, static_cast<uint32_t>(mark), effect == kDropAdd, source);
  // A refused drop reports no effect. A move onto its own place counts as done, since DropFrame
  // returns true for it.
  m_drag.CListDropHelper::SetEffect(done ? effect : kDropNone);
}

void CPlomChaseStepList::Draw(LDrawContext& context) {
  CTextListPane::Draw(context);
  // Drawn after the rows so that they do not cover the drop mark.
  m_drag.DrawMark(context);
}

void CPlomChaseStepList::GetCellText(CLPoint cell, std::string& text, bool& dimmed) {
  // The list draws every cell its frame shows: rows past the steps are empty.
  dimmed = false;
  text = cell.y < Rows() ? std::to_string(cell.y + 1) : std::string();
}

void CPlomChaseStepList::DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) {
  CTextListPane::DrawCell(context, cell, cell_rect);
  if (cell.y != m_current || cell.y >= Rows()) return;
  static const LHandle<LColor> kGreen = LColorSpec::ToColor(LColorSpec::FromRGB(0, 255, 0));
  // The mark is 8 wide and 2 in from the edges: in a cell whose right edge is 100 it runs from 90
  // to 98.
  const CLRect mark{cell_rect.right - kMarkWidth - 2, cell_rect.top + 2, cell_rect.right - 2, cell_rect.bottom - 2};
  context.FillRect(mark, kGreen.Get(), 0);
}

void CPlomChaseStepList::FrameChanged(const CLRect& old_frame) {
  // The single column is kept as wide as the frame, which also keeps the current-step mark at the
  // right edge.
  SetCellSize(static_cast<int32_t>(Frame().Width()), CellHeight());
  CTextListPane::FrameChanged(old_frame);
}

LMessage CPlomChaseStepList::Handle(const LMessage& in) {
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyEditCommands(*bar);
    return CTextListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin()); item && DoEditCommand(*item)) {
      // A handled edit command stops here; other menu items go on to the drag handling and the
      // base class.
      return LMessage::Empty();
    }
  }
  // Destruction messages go straight to the base class, before the drag helper or the payload code
  // can act on them.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CTextListPane::Handle(in);
  // A click that never became a drag holds its step.
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    LMessage(CPlomChaseStepList_Select, this, Parent()).Send();
    return LMessage::Empty();
  }
  // The helper gets the three things it may need: the base class's answer, the selected steps as
  // drag data, and the drop handling.
  return AnswerListDrag(
      m_drag, in, action, [&] { return CTextListPane::Handle(in); }, [this] { return CopyPayload(); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}
