/*
 * Shows the scenes of the console's scene set as rows of CSceneCell and turns the user's work on
 * them into undoable changes of that set. An edit, drop or paste goes to the set, whose change
 * notice reaches OnScenes; that inserts, removes or redraws the row, and LoadCell fills it from
 * the record. Handle is the entry for cell messages, menus and clicks and passes the rest to the
 * drag helper and the base class. The live row is read from the console's state record, and the
 * selected row is written to it.
 */
#include "console/scenelist/scene_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "console/window/dmx_line_state.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/modules/last_used.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/scrap.h"
#include "foundation/text/numbers.h"
#include "ui/buttons/mark_colors.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kNamesList[] = "SCNLIST";
constexpr char kConsoleTypeKey[] = "Console";
constexpr char kColorCommand[] = "CCslCmd_Color";
constexpr char kSceneTypeText[] = "FDST";
// Row edits are records of this context plus the row, so that only edits of
// the same row merge.
constexpr uint64_t kRowEditContext = 0x53434E4C00000000ull;
constexpr int32_t kNoneSelectedVisible =
    2;  // where SelectSceneRow puts a row when the selection is out of view

bool SettingOn(const CConsoleContext& context, uint8_t field) {
  const LRec* settings = context.settings ? context.settings->Root() : nullptr;
  return settings && settings->GetU8(field) != 0;
}

// Row `row`'s edits share one undo step until another row is edited.
CUndoStrm RowRecord(LHandler* source, uint32_t row, const LStr& name) {
  // The low 32 bits of the base context are zero, so the row number fits there without touching
  // the rest: rows 5 and 6 get different contexts and do not merge.
  return CUndoStrm(source, kRowEditContext | row, CUndoStrm::kReplayGroup, name.View(),
                   CUndoStrm::kGroupInside, CUndoStrm::kMergeContinue);
}

}  // namespace

std::vector<uint8_t> SceneItemBytes(const LRec* scene) {
  if (!scene) return {};
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    LRec::WriteChunkTop(out, scene);
    length = out.Error() == 0 ? out.Length() : 0;
  }
  return {buffer.Data(), buffer.Data() + length};
}

// Takes bytes from the clipboard or a drag, so nothing in them is taken for granted: the record
// must be a scene, and slot 0 of its levels, the start code, must be 0 if there are levels.
// Anything else gives null. On success the level array has exactly kSceneTurnSize slots, whatever
// length was read.
LRecPtr ReadSceneItem(std::span<const uint8_t> bytes) {
  RegisterSceneSchemas();
  LRecPtr record = LRec::ReadFromBytes(bytes);
  if (!record || !record->Is(kSceneClass, FourCC("SCNE"))) return nullptr;
  const std::span<const uint8_t> levels = record->U8Items(kScnTurn);
  if (!levels.empty() && levels[0] != 0) return nullptr;
  if (levels.size() != kSceneTurnSize) {
    // Slots past a short array read 0; more than a frame is cut.
    uint8_t frame[kSceneTurnSize] = {};
    if (!levels.empty())
      std::memcpy(frame, levels.data(), std::min<size_t>(levels.size(), kSceneTurnSize));
    if (!record->SetArray(kScnTurn, frame, kSceneTurnSize)) return nullptr;
  }
  return record;
}

// `context` and its scene set must outlive the list, and the set must exist; state and settings
// may be null. The rows are made before the listener is added, so that OnScenes starts from a row
// count that matches the set.
CPlomSceneList::CPlomSceneList(LHandler* owner, LPane* parent, CConsoleContext* context)
    : CCellListPane(owner, parent, LListSelTracker::kModeRange, true, false),
      m_context(context),
      m_scenes(*context->scenes),
      m_drag(this, LListPane::kRows, CListDragDropHelper::kShiftTargetsCells) {
  m_names.Open(kNamesList, nullptr, kResTypeStrings);
  SetBackColor(LColorSpec::FromIndex(1));
  UpdateHighlight();
  if (m_context->state && m_context->state->Root())
    m_live = m_context->state->Root()->GetI32(kCslXfadeScene);
  InsertColumns(0, 1);
  if (m_scenes.Count() > 0) InsertRows(0, static_cast<int32_t>(m_scenes.Count()));
  PrototypeCell();
  m_scenes.AddListener(this, &OnScenes);
  if (m_context->state) m_context->state->AddListener(this, &OnState);
  if (m_context->settings) m_context->settings->AddListener(this, &OnSettings);
}

CPlomSceneList::~CPlomSceneList() {
  if (m_context->settings) m_context->settings->RemoveListener(this, &OnSettings);
  if (m_context->state) m_context->state->RemoveListener(this, &OnState);
  m_scenes.RemoveListener(this, &OnScenes);
}

// ---- View --------------------------------------------------------------------

void CPlomSceneList::SetMixSlot(uint16_t slot) {
  if (slot == m_flags.mix_slot) return;
  m_flags.mix_slot = slot;
  ApplyFlags();
}

void CPlomSceneList::SetNumbersShown(bool shown) {
  if (shown == m_flags.numbers) return;
  m_flags.numbers = shown;
  ApplyFlags();
}

void CPlomSceneList::SetSingleFade(bool single) {
  if (single == m_flags.single_fade) return;
  m_flags.single_fade = single;
  ApplyFlags();
}

void CPlomSceneList::SetWaitAndLink(bool shown) {
  if (shown == m_flags.wait_and_link) return;
  m_flags.wait_and_link = shown;
  ApplyFlags();
}

void CPlomSceneList::SetCueTarget(std::string_view module_name, int32_t number) {
  m_cue_module = module_name;
  m_cue_number = number;
}

bool CPlomSceneList::UseWait() const {
  const LRec* state = m_context->state ? m_context->state->Root() : nullptr;
  return state && state->GetU8(kCslUseWait) != 0;
}

void CPlomSceneList::ApplyFlags() {
  // PrepareAllCells brings the new flags to the cells through PrepareCell; the update then reloads
  // them, as the row label and the live row's colour depend on the mix slot.
  BatchScope batch(*this);
  PrepareAllCells();
  UpdateAllCells();
}

void CPlomSceneList::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  static_cast<CSceneCell&>(frame).ApplyFlags(m_flags, UseWait());
}

LPane* CPlomSceneList::NameField(CCellFrame& frame) { return &static_cast<CSceneCell&>(frame).Name(); }

void CPlomSceneList::UpdateHighlight() {
  LHandle<LColorSpec> color = LColorSpec::FromIndex(1);
  if (SettingOn(*m_context, kSetChrs)) {
    // The lowest byte is red: 0x804020 gives red 32, green 64 and blue 128. SettingOn was true, so
    // the settings exist here.
    const uint32_t rgb = m_context->settings->GetColor();
    color = LColorSpec::FromRGB(static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                                static_cast<uint8_t>(rgb >> 16));
  }
  if (LColorSpec::Equals(color, m_highlight)) return;
  m_highlight = color;
  RedrawRow(m_live);
}

void CPlomSceneList::RedrawRow(int32_t row) {
  if (row >= 0 && row < Rows()) UpdateCell({0, row});
}

// ---- Selection -----------------------------------------------------------------

int32_t CPlomSceneList::SelectedRow() const noexcept {
  const CLRegion& selection = Selection();
  if (selection.IsNull()) return -1;
  // Searched from the top, so of several selected rows the lowest index wins; colouring, pasting
  // and creating work from that row.
  for (int32_t row = 0; row < Rows(); ++row) {
    if (selection.Contains({0, row})) return row;
  }
  return -1;
}

std::vector<uint32_t> CPlomSceneList::SelectedRows() const {
  std::vector<uint32_t> rows;
  if (Selection().IsNull()) return rows;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row})) rows.push_back(static_cast<uint32_t>(row));
  }
  return rows;
}

void CPlomSceneList::SelectRow(int32_t row) {
  if (row < 0 || row >= Rows()) return;
  SelectCell({0, row});
  ScrollIntoView({0, row});
}

// Selects row `n` and scrolls so that the selection tends to settle on the third visible line,
// distance 2. With top 10 and row 11 selected, going to 12 gives distance 2 and top 10: no scroll.
// From 12 to 13 the distance stays 2, so the top becomes 11. From distance 3 or more, a step up
// lowers the distance by one instead of scrolling. Near the ends of the list the clamp wins and
// the selection leaves that line.
void CPlomSceneList::SelectSceneRow(int32_t n) {
  if (n < 0 || n >= Rows()) return;
  const int32_t selected = SelectedRow();
  const int32_t top = FirstRow();
  const int32_t visible = std::max(FullRows(), 1);
  int32_t distance = kNoneSelectedVisible;
  if (selected >= top && selected < top + visible) {
    const int32_t d = selected - top;
    distance = d;
    if (n > selected && d <= 1) distance = d + 1;
    if (n < selected && d >= 3) distance = d - 1;
  }
  const int32_t new_top = std::clamp(n - distance, 0, std::max(Rows() - visible, 0));
  ScrollTo(FirstColumn(), new_top);
  SelectCell({0, n});
}

int32_t CPlomSceneList::ContextRow(CLPoint point) const noexcept {
  const int32_t selected = SelectedRow();
  if (selected >= 0) return selected;
  const CLPoint cell = CellAt(point);
  return cell.x == 0 && cell.y >= 0 && cell.y < Rows() ? cell.y : -1;
}

void CPlomSceneList::SelectionChanged(const CLRegion& changed, const CLRegion& previous) {
  CCellListPane::SelectionChanged(changed, previous);
  if (m_context->state && m_context->state->Root()) {
    LRecRef(m_context->state->Root()).SetI32(nullptr, kCslSelectedScene, SelectedRow());
  }
}

void CPlomSceneList::StateChanged(LPaneState state) {
  CCellListPane::StateChanged(state);
  if (state == LPaneState::kFocus || state == LPaneState::kUnfocus) {
    // ApplyCellLook picks mode 1 or 2 by the focus, so the selected rows must be updated when it
    // comes or goes.
    for (const uint32_t row : SelectedRows()) UpdateCell({0, static_cast<int32_t>(row)});
  }
}

// ---- Cells ---------------------------------------------------------------------

std::unique_ptr<CCellFrame> CPlomSceneList::CreateCell() {
  return std::make_unique<CSceneCell>(this);
}

bool CPlomSceneList::LoadCell(CCellFrame& frame, CLPoint position) {
  const LRec* scene = position.y >= 0 ? m_scenes.Scene(static_cast<uint32_t>(position.y)) : nullptr;
  if (!scene) return false;
  auto& cell = static_cast<CSceneCell&>(frame);
  // With the mix starting at slot 5, row 2 is labelled 7.
  cell.RowLabel().SetText(FormatLong(position.y + m_flags.mix_slot).View());
  const LStr number = scene->GetString(kScnNumb);
  // Equal text is not set again: a name typed in the cell comes back here through the set's change
  // notice, and setting it would disturb the edit being typed in.
  if (cell.Number().GetText() != number.View()) cell.Number().SetText(number.View());
  const LStr name = scene->GetString(kScnName);
  if (cell.Name().GetText() != name.View()) cell.Name().SetText(name.View());
  cell.Name().SetTextColor(GetMarkColor(scene->GetU8(kScnColor)));
  cell.Time(SceneTime::kUpDelay).SetValue(scene->GetFloat(kScnUpDelay));
  cell.Time(SceneTime::kDownDelay).SetValue(scene->GetFloat(kScnDownDelay));
  cell.Time(SceneTime::kUpFade).SetValue(scene->GetFloat(kScnUpFade));
  cell.Time(SceneTime::kDownFade).SetValue(scene->GetFloat(kScnDownFade));
  cell.Time(SceneTime::kWait).SetValue(scene->GetFloat(kScnWait));
  cell.Link().SetValue(static_cast<float>(scene->GetI32(kScnLink)));
  const bool live = position.y == m_live && m_flags.mix_slot == 0;
  cell.SetRowColor(live ? m_highlight : LColorSpec::FromIndex(1));
  return true;
}

void CPlomSceneList::ApplyCellLook(CCellFrame& frame, CLPoint, bool selected) {
  CLPoint focus;
  // The list counts as active also when the focus is in one of its cells.
  const bool active = HasFlags(kFocused) || GetFocusCell(focus);
  static_cast<CSceneCell&>(frame).SetMode(selected ? (active ? 2 : 1) : 0);
}

int32_t CPlomSceneList::CellSizePolicy(int32_t&, int32_t&) { return 1; }  // as wide as the list

void CPlomSceneList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  const int32_t width = Frame().right - Frame().left;
  if (width > 0 && width != CellWidth()) SetCellSize(width, CellHeight());
}

void CPlomSceneList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  // The drop mark is drawn last, or the rows would cover it.
  m_drag.DrawMark(context);
}

// ---- Change notices --------------------------------------------------------------

void CPlomSceneList::OnScenes(void* context, LRecChange& change) {
  auto& self = *static_cast<CPlomSceneList*>(context);
  const LRec* root = self.m_scenes.Root();
  if (!root || !change.record) return;
  if (change.record == root) {
    if (change.field != kCsnScenes) return;
    switch (change.kind) {
      case LRecChangeKind::kInsert:
        // Cells are let go before the row numbers shift, so none stays tied to a row that now
        // holds another scene.
        self.ReleaseCells();
        self.InsertRows(change.item, 1);
        break;
      case LRecChangeKind::kRemove:
        self.ReleaseCells();
        if (change.item < self.Rows()) self.RemoveRows(change.item, 1);
        break;
      case LRecChangeKind::kMove:
        self.ReleaseCells();
        self.RemoveRows(change.item, 1);
        // Inserted after the removal, so change.extra counts in the list without the moved row.
        self.InsertRows(change.extra, 1);
        break;
      default:
        break;
    }
    return;
  }
  // Only a value of a scene record itself redraws its row; notices from other depths of the tree
  // are dropped.
  if (change.kind == LRecChangeKind::kValue && change.record->Parent() == root) {
    self.RedrawRow(change.record->ListIndex());
  }
}

void CPlomSceneList::OnState(void* context, LRecChange& change) {
  auto& self = *static_cast<CPlomSceneList*>(context);
  const LRec* state = self.m_context->state->Root();
  if (!state || change.record != state || change.kind != LRecChangeKind::kValue) return;
  if (change.field == kCslXfadeScene) {
    const int32_t old = self.m_live;
    // m_live changes before either redraw, since LoadCell compares with it: the old row then loses
    // the colour and the new one gains it.
    self.m_live = state->GetI32(kCslXfadeScene);
    self.RedrawRow(old);
    self.RedrawRow(self.m_live);
  } else if (change.field == kCslUseWait) {
    self.ApplyFlags();
  }
}

void CPlomSceneList::OnSettings(void* context, LRecChange& change) {
  auto& self = *static_cast<CPlomSceneList*>(context);
  if (change.record != self.m_context->settings->Root()) return;
  if (change.field == kSetChrs || change.field == kSetDisplayColor) {
    self.UpdateHighlight();
  } else if (change.field == kSetCcst) {
    self.UpdateAllCells();
  }
}

// ---- Edits ---------------------------------------------------------------------

uint32_t CPlomSceneList::SortedPlace(uint32_t row) const {
  const auto value_of = [this](uint32_t n) -> std::optional<double> {
    const LRec* scene = m_scenes.Scene(n);
    return scene ? SceneNumberValue(scene->GetString(kScnNumb).View()) : std::nullopt;
  };
  // A row without a number value counts as -1; other rows without one are skipped in both
  // searches.
  const double value = value_of(row).value_or(-1.0);
  uint32_t place = row;
  // Looks upwards for the topmost row that must come after this one. With 1, 2, 3 and then 1.5 in
  // row 3, rows 2 and 1 are passed and row 0 stops the search: place 1. An equal number stops it
  // too, so the row stays below its equal.
  for (uint32_t n = row; n-- > 0;) {
    const std::optional<double> other = value_of(n);
    if (!other) continue;
    if (*other <= value) break;
    place = n;
  }
  if (place != row) return place;
  // Downwards the place is a gap, counted with the row still in its old position. With 2.5, 2, 3
  // and row 0 edited, row 1 is passed and row 2 stops the search: place 2, the gap after row 1.
  for (uint32_t n = row + 1; n < m_scenes.Count(); ++n) {
    const std::optional<double> other = value_of(n);
    if (!other) continue;
    if (*other >= value) break;
    place = n + 1;
  }
  return place;
}

void CPlomSceneList::EnterNumber(uint32_t row, std::string_view text) {
  if (row >= m_scenes.Count()) return;
  // With the setting off the row stays put, and the change can merge with other edits of the same
  // row.
  if (!SettingOn(*m_context, kSetObyn)) {
    CUndoStrm record = RowRecord(Undo(), row, Action(kActNumber));
    m_scenes.SetNumber(Undo(), row, text);
    return;
  }
  uint32_t place = row;
  {
    CUndoStrmGroup group(Undo(), Action(kActNumber).View());
    m_scenes.SetNumber(Undo(), row, text);
    place = SortedPlace(row);
    // The last argument is the renumber switch that DropScene also passes; off, the number just
    // typed survives the move. The group joins both changes into a single undo step.
    m_scenes.Move(Undo(), row, place, false);
  }
  // `place` is a gap counted before the move, and taking out a row above it shifts it by one: row
  // 0 moved to gap 2 ends as row 1.
  const auto now = static_cast<int32_t>(place > row ? place - 1 : place);
  SelectRow(now);
  FocusCellAt({0, now});
}

void CPlomSceneList::EditName(uint32_t row, std::string_view text) {
  if (row >= m_scenes.Count()) return;
  CUndoStrm record = RowRecord(Undo(), row, Action(kActName));
  m_scenes.SetName(Undo(), row, text);
}

void CPlomSceneList::FixTime(uint32_t row, SceneTime which, float seconds) {
  if (row >= m_scenes.Count()) return;
  // Kept in tenths of a second: 1.26 becomes 12.6, rounds to 13 and is stored as 1.3.
  seconds = std::round(std::clamp(seconds, 0.0f, CSceneCell::kMaxTime) * 10.0f) / 10.0f;
  SLastUsedValues unused;
  // Without shared last-used values the writes below go to a throwaway, which spares each case a
  // test.
  SLastUsedValues& last = m_context->last_used ? *m_context->last_used : unused;
  CUndoStrm record = RowRecord(Undo(), row, Action(kActTime));
  switch (which) {
    case SceneTime::kUpDelay:
      m_scenes.SetUpDelay(Undo(), row, seconds);
      last.up_delay = seconds;
      break;
    case SceneTime::kDownDelay:
      m_scenes.SetDownDelay(Undo(), row, seconds);
      last.down_delay = seconds;
      break;
    case SceneTime::kUpFade:
      m_scenes.SetUpFade(Undo(), row, seconds);
      last.up_fade = seconds;
      // The down fade is hidden in this mode, so it follows the up fade; otherwise an old value
      // would stay in the scene unseen.
      if (m_flags.single_fade) {
        m_scenes.SetDownFade(Undo(), row, seconds);
        last.down_fade = seconds;
      }
      break;
    case SceneTime::kDownFade:
      m_scenes.SetDownFade(Undo(), row, seconds);
      last.down_fade = seconds;
      break;
    case SceneTime::kWait:
      m_scenes.SetWait(Undo(), row, seconds);
      last.wait = seconds;
      break;
  }
}

void CPlomSceneList::FixLink(uint32_t row, float value) {
  // The cast to int needs a finite value; the clamp then bounds it, and the cast drops a fraction:
  // -3.7 gives -3.
  if (row >= m_scenes.Count() || !std::isfinite(value)) return;
  const auto link =
      static_cast<int32_t>(std::clamp(value, -CSceneCell::kLinkLimit, CSceneCell::kLinkLimit));
  CUndoStrm record = RowRecord(Undo(), row, Action(kActLink));
  m_scenes.SetLink(Undo(), row, link);
}

void CPlomSceneList::SetSelectedColor(int32_t mark) {
  const int32_t row = SelectedRow();
  if (row < 0 || mark < 0 || mark > 255) return;
  m_scenes.SetColor(Undo(), static_cast<uint32_t>(row), static_cast<uint8_t>(mark));
}

bool CPlomSceneList::OnCellMessage(const LMessage& in) {
  CLPoint position{-1, -1};
  CCellFrame* frame = FindCellOf(in.Origin(), &position);
  if (!frame || position.y < 0 || static_cast<uint32_t>(position.y) >= m_scenes.Count())
    return false;
  auto& cell = static_cast<CSceneCell&>(*frame);
  const auto row = static_cast<uint32_t>(position.y);
  SceneTime which = SceneTime::kUpDelay;
  if (in.Is(LEditText_Change) && in.Origin() == &cell.Name()) {
    EditName(row, cell.Name().GetText());
  } else if (in.Is(LNumEdit_Enter) && in.Origin() == &cell.Number()) {
    EnterNumber(row, cell.Number().GetText());
  } else if (in.Is(CNumVol_Fix) && cell.FindTime(in.Origin(), which)) {
    FixTime(row, which, cell.Time(which).GetValue());
  } else if (in.Is(CNumVol_Fix) && in.Origin() == &cell.Link()) {
    FixLink(row, cell.Link().GetValue());
  } else if (in.Is(LEditText_Unfocused)) {
    // A row edited while none was selected becomes the selected one once
    // the focus has left the list (and the row).
    const bool focus_inside = HasFlags(kFocused) || cell.HasFlags(kFocused) || cell.FocusedChild() != nullptr;
    if (!focus_inside && Selection().IsNull()) SelectRow(static_cast<int32_t>(row));
    return false;
  } else {
    return false;
  }
  return true;
}

// ---- Clipboard -------------------------------------------------------------------

LHandle<LScrapData> CPlomSceneList::CopyPayload() const {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData(kSceneTypeText));
  for (const uint32_t row : rows) {
    const LRec* scene = m_scenes.Scene(row);
    if (!scene) continue;
    const std::vector<uint8_t> bytes = SceneItemBytes(scene);
    // One scene that cannot be packed drops the whole payload, and Cut then deletes nothing.
    if (bytes.empty() || !AddScrapItem(scrap->Items(), "", SceneDragFlavor().code, bytes, 0))
      return {};
    const LStr number = scene->GetString(kScnNumb);
    // The cue names the scene by its number while numbers are shown and it has one, else by its
    // name.
    const LStr command = m_flags.numbers && !number.IsEmpty() ? number : scene->GetString(kScnName);
    PutCueSheetOp(*scrap, kConsoleTypeKey, m_cue_module, m_cue_number, command.View());
  }
  return scrap;
}

bool CPlomSceneList::Copy() {
  LScrap* clipboard = LScrap::Current();
  LHandle<LScrapData> payload = CopyPayload();
  if (!clipboard || !payload) return false;
  clipboard->Put(LHandle<LScrapProvider>(payload.Get()));
  return clipboard->HasType(kSceneTypeText);
}

void CPlomSceneList::Cut() {
  if (SelectedRow() < 0 || !Copy()) return;
  CUndoStrmGroup group(Undo(), Action(kActCut).View());
  DeleteSelected();
}

void CPlomSceneList::DeleteSelected() {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return;
  ReleaseCells();
  {
    CUndoStrmGroup group(Undo(), Action(kActDelete).View());
    // From the last row up: removing row 2 first would turn row 5 into row 4, and the next removal
    // would hit the wrong scene.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_scenes.Remove(Undo(), *row);
  }
  ClearSelection();
}

uint32_t CPlomSceneList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!clipboard) return 0;
  const platform::ClipboardEntry entry = clipboard->ReadEntry(kSceneTypeText);
  std::vector<LRecPtr> scenes;
  for (size_t k = 0; k < entry.Count(); ++k) {
    LRecPtr scene = ReadSceneItem(*entry.Item(k));
    // Reading stops at the first bad item; the scenes before it are still pasted.
    if (!scene) break;
    scenes.push_back(std::move(scene));
  }
  if (scenes.empty()) return 0;
  const int32_t selected = SelectedRow();
  // Goes in at the selected row, pushing it down, or at the end; the row must be taken before the
  // selection is cleared. With row 4 selected, three scenes become rows 4, 5 and 6 and are left
  // selected.
  auto at = static_cast<uint32_t>(selected >= 0 ? selected : Rows());
  ClearSelection();
  uint32_t pasted = 0;
  CUndoStrmGroup group(Undo(), Action(kActPaste).View());
  for (const LRecPtr& scene : scenes) {
    const int32_t row = m_scenes.InsertScene(Undo(), at, scene.get());
    if (row < 0) break;
    AddToSelection({0, row});
    at = static_cast<uint32_t>(row) + 1;
    ++pasted;
  }
  return pasted;
}

int32_t CPlomSceneList::CreateScene(uint32_t group, std::string_view action) {
  CCslState* state = m_context->state;
  if (!state || !state->FaderGroup(group)) return -1;
  CSceneHandle scene;
  if (!scene.CreateNew()) return -1;
  const SLastUsedValues defaults;
  scene.ApplyDefaultTimes(nullptr, m_context->settings,
                          m_context->last_used ? *m_context->last_used : defaults);
  uint8_t frame[kSceneTurnSize] = {};
  // Slot 0 is the start code and stays 0, so channel c goes to slot c + 1. Times and levels are
  // set before the scene joins the set; only the insertion falls in the undo group.
  for (uint32_t c = 0; c < kSceneChannels; ++c) frame[c + 1] = state->GetGroupLevel(group, c);
  scene.SetLevels(nullptr, frame, kSceneTurnSize);
  const int32_t selected = SelectedRow();
  const auto at = static_cast<uint32_t>(selected >= 0 ? selected + 1 : Rows());
  int32_t row = -1;
  {
    CUndoStrmGroup record(Undo(), action);
    row = m_scenes.InsertScene(Undo(), at, scene.Record());
  }
  // The keys typed next name it.
  SelectAndEditCell({0, row});
  return row;
}

// ---- Menus -------------------------------------------------------------------------

void CPlomSceneList::ReadyMenus(LMenuBar& bar) {
  if (SelectedRow() >= 0) {
    bar.EnableCommand(LStdCmd_Cut);
    bar.EnableCommand(LStdCmd_Copy);
    bar.EnableCommand(LStdCmd_Delete);
    bar.EnableCommand(kColorCommand);
  }
  if (LScrap::Current() && LScrap::Current()->HasType(kSceneTypeText))
    bar.EnableCommand(LStdCmd_Paste);
}

bool CPlomSceneList::DoCommand(const LMenuItem& item) {
  const bool selection = SelectedRow() >= 0;
  if (item.HasCommand(LStdCmd_Copy) && selection) return Copy(), true;
  if (item.HasCommand(LStdCmd_Cut) && selection) return Cut(), true;
  if (item.HasCommand(LStdCmd_Delete) && selection) return DeleteSelected(), true;
  if (item.HasCommand(LStdCmd_Paste)) return Paste(), true;
  // Without a scene selected the colour goes on to the channels.
  if (item.HasCommand(kColorCommand) && selection) {
    const LMenu* menu = item.Menu();
    // The item's position in its menu is the mark stored as the colour.
    if (menu) SetSelectedColor(menu->IndexOf(&item));
    return true;
  }
  return false;
}

// ---- Drag and drop ---------------------------------------------------------------

bool CPlomSceneList::DropScene(std::span<const uint8_t> bytes) {
  LRecPtr scene = ReadSceneItem(bytes);
  if (!scene) return false;
  // The mark is a gap between rows, 0 to Rows() inclusive; with kDropAdd it is the row to change,
  // so the gap after the last row is refused there.
  const int32_t mark = m_drag.MarkPosition().y;
  const int32_t effect = m_drag.ChosenEffect();
  if (mark < 0 || mark > Rows()) return false;
  const auto at = static_cast<uint32_t>(mark);
  if (effect == kDropAdd) {
    // Only the levels of the scene under the pointer.
    if (mark >= Rows()) return false;
    {
      CUndoStrmGroup group(Undo(), Action(kActDrop).View());
      const std::span<const uint8_t> levels = scene->U8Items(kScnTurn);
      m_scenes.SetLevels(Undo(), at, levels.data(), static_cast<uint32_t>(levels.size()));
    }
    SelectRow(mark);
    return true;
  }
  // Stays -1 for a drag from elsewhere: a move from another list is then handled as an insertion
  // further down.
  const int32_t source = m_drag.IsOwnDrag() ? m_drag.SourceCell().y : -1;
  if (effect == kDropMove && source >= 0 && source < Rows()) {
    const bool renumber = m_flags.numbers && SettingOn(*m_context, kSetNbyo);
    {
      CUndoStrmGroup group(Undo(), Action(kActDrop).View());
      m_scenes.Move(Undo(), static_cast<uint32_t>(source), at, renumber);
    }
    // The mark counts the row in its old place: from row 1 to mark 4 it ends as row 3.
    SelectRow(source < mark ? mark - 1 : mark);
    return true;
  }
  // Wraps the record just read, so the changes land in the very scene that is inserted below; they
  // are made before the undo group opens.
  LRecRef copy(scene.get());
  if (m_flags.single_fade) {
    // A single fade shows one time, so the hidden ones are brought in line: the down fade as the
    // up fade, the delays 0.
    copy.SetFloat(nullptr, kScnDownFade, scene->GetFloat(kScnUpFade));
    copy.SetFloat(nullptr, kScnUpDelay, 0.0f);
    copy.SetFloat(nullptr, kScnDownDelay, 0.0f);
  }
  copy.SetI32(nullptr, kScnLink, 0);
  // While numbers are hidden the new scene gets none; otherwise one is made for its place from the
  // old number.
  const LStr number =
      m_flags.numbers ? m_scenes.MakeNumber(at, scene->GetString(kScnNumb).View()) : LStr();
  copy.SetString(nullptr, kScnNumb, number);
  int32_t row = -1;
  {
    CUndoStrmGroup group(Undo(), Action(kActDrop).View());
    row = m_scenes.InsertScene(Undo(), at, scene.get());
  }
  SelectRow(row);
  return row >= 0;
}

// `frame` comes from the row image reader: at most a frame, start code 0.
bool CPlomSceneList::DropFrame(std::span<const uint8_t> frame) {
  const int32_t mark = m_drag.MarkPosition().y;
  if (mark < 0 || mark > Rows()) return false;
  const auto at = static_cast<uint32_t>(mark);
  const auto length = static_cast<uint32_t>(frame.size());
  if (m_drag.ChosenEffect() == kDropAdd) {
    if (mark >= Rows()) return false;
    {
      CUndoStrmGroup group(Undo(), Action(kActDrop).View());
      m_scenes.SetLevels(Undo(), at, frame.data(), length);
    }
    SelectRow(mark);
    return true;
  }
  // The dropped frame gives levels only; the times come from the defaults, as in CreateScene.
  CSceneHandle scene;
  if (!scene.CreateNew()) return false;
  const SLastUsedValues defaults;
  scene.ApplyDefaultTimes(nullptr, m_context->settings,
                          m_context->last_used ? *m_context->last_used : defaults);
  scene.SetLevels(nullptr, frame.data(), length);
  int32_t row = -1;
  {
    CUndoStrmGroup group(Undo(), Action(kActDrop).View());
    row = m_scenes.InsertScene(Undo(), at, scene.Record());
  }
  SelectRow(row);
  return row >= 0;
}

void CPlomSceneList::TrackDrop(int32_t action) {
  LDropReader reader(m_drag.Drag());
  if (action == CListDragDropHelper::kEntered) {
    // On entry only the offer is accepted; the data itself is read at the drop.
    if (reader.HasFlavor(SceneDragFlavor()) || reader.HasFlavor(DmxLineStateFlavor())) {
      m_drag.SetEffect(kDropAsOffered);
    }
    return;
  }
  bool done = false;
  if (reader.HasFlavor(SceneDragFlavor())) {
    const std::optional<std::span<const uint8_t>> bytes =
        reader.GetFlavorData(SceneDragFlavor(), 0);
    done = bytes && DropScene(*bytes);
  } else if (const auto image = reader.GetFlavorData(DmxLineStateFlavor(), 0)) {
    const std::optional<std::vector<uint8_t>> frame = ReadDmxLineState(*image);
    done = frame && DropFrame(*frame);
  }
  const int32_t effect = m_drag.ChosenEffect();
  // A failed drop reports kDropNone, so the source does not take it for a finished move or copy.
  // The qualified call picks the base class's SetEffect over the helper's.
  m_drag.CListDropHelper::SetEffect(done ? effect : kDropNone);
}

LMessage CPlomSceneList::Handle(const LMessage& in) {
  // During destruction the message goes straight to the base class, past the code that uses the
  // cells and the drag helper.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if ((in.Is(LEditText_Change) || in.Is(LNumEdit_Enter) || in.Is(CNumVol_Fix) || in.Is(LEditText_Unfocused)) &&
      OnCellMessage(in)) {
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CCellListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && DoCommand(*item)) return LMessage::Empty();
  }
  // A click that never became a drag chooses its scene.
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    LMessage(CPlomSceneList_Select, this, Parent()).Send();
    return LMessage::Empty();
  }
  // Gets the action already found by TrackClick. The base class's answer, the payload and the drop
  // are handed over as callbacks, so a payload is built only when the drag asks for one.
  return AnswerListDrag(
      m_drag, in, action, [&] { return CCellListPane::Handle(in); }, [this] { return CopyPayload(); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}
