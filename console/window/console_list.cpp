/*
 * Shows the console's channels as a grid of cells, in one row or, in single view, wrapped to the
 * width of the list. Messages from a cell's controls pass through Handle and HandleCellMessage to
 * a setter, which records an undo step and changes the state or scene set. The change notices of
 * those objects then update the cells, and LoadCell reads the values afresh, so the setters do not
 * write to the cells themselves. Display settings are read anew through ReadView where they are
 * needed. m_last remembers the latest edit, so that the moves of one gesture share an undo step.
 */
#include "console/window/console_list.h"

#include <algorithm>
#include <cmath>

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "console/window/dmx_line_state.h"
#include "ui/panes/pane_switch.h"
#include "engine/modules/last_used.h"
#include "engine/selsets/sel_run_bytes.h"
#include "engine/selsets/sel_set_list.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/text/numbers.h"
#include "ui/buttons/mark_colors.h"
#include "ui/dnd/dragger.h"
#include "ui/draw/font.h"
#include "ui/menus/context_menu.h"
#include "ui/menus/menu.h"

namespace {

constexpr char kModeNames[] = "CSLMODES";
constexpr char kUndoNames[] = "CSLLUNDO";
constexpr char kModeMenu[] = "CSLCHMODEPOP";
// The index is the mode number: PopModeMenu ticks kModeCommands[mode] and turns the chosen command
// back into its index. The order must therefore stay that of the stored modes.
constexpr const char* kModeCommands[] = {"CCslCmd_ChModeMix", "CCslCmd_ChModeExc", "CCslCmd_ChModeAtt",
                                         "CCslCmd_ChModeThru", "CCslCmd_ChModeAdd"};
constexpr uint8_t kModeCount = 5;

const LScrapFlavor& SelectionSetFlavor() {
  static const LScrapFlavor flavor{LStr(), kSelSetType};
  return flavor;
}

// Undo step names (CSLLUNDO) and the kinds of edit that merge.
enum UndoStep : uint32_t {
  kUndoName = 0,
  kUndoMode = 1,
  kUndoLevel = 2,
  // This name and the next two label CUndoStrmGroup steps, which do not go through MergeFor;
  // names, modes and levels do.
  kUndoDrop = 3,
  kUndoTimes = 4,
  kUndoColor = 5,
};

// Limits before narrowing: 300 becomes 255 and -20 becomes 0, where a bare cast would give 44 and
// 236.
uint8_t ClampLevel(int32_t value) noexcept { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The name's colour: the channel's mark, in the tint that reads on the
// list's background (dark on light colours, light on dark ones).
LHandle<LColorSpec> NameColor(uint8_t mark) {
  // Mark 0 and marks past the palette give an empty handle, which also keeps the index below
  // within the palette.
  if (mark < 1 || mark >= kMarkPalette.size()) return {};
  const LRGB tint = DarkMarkColors() ? LightMarkTint(kMarkPalette[mark]) : DarkMarkTint(kMarkPalette[mark]);
  return LColorSpec::FromRGB(tint.red, tint.green, tint.blue);
}

// Gives the vertical middle of a pane in cell coordinates, or -1 for a hidden one. The offset is
// the top of the frame that holds the pane: a pane from 10 to 24 in a frame at 40 has its middle
// at 57.
int32_t Centre(const LPane& pane, int32_t offset) {
  const CLRect frame = pane.Frame();
  return pane.IsVisible() ? offset + (frame.top + frame.bottom) / 2 : -1;
}

// ---- Undo records that a continuing gesture reopens
// Levels and modes: u32 n, n x (u8 kind, u8 group, u16 channel), the n old
// values, the n new values, u32 n. Names: u16 channel, the old text, the new
// text, u16 channel. Reopened for the next move of the same gesture, a
// record keeps its old values and takes the new ones, so the whole gesture
// undoes in one step. The context is the id of the state or scene set.

constexpr uint8_t kWriteLevel = 0;
constexpr uint8_t kWriteMode = 1;
constexpr uint32_t kMaxWrites = 2 * 512;  // both groups of every channel

// Used both for the first edit and for undo and redo. The setters get a null sender here, because
// the undo data is already in the CUndoStrm record; WriteFrame, which has no such record, passes
// the list instead.
void ApplyWrite(CCslState& state, const SChannelWrite& write, bool redo) {
  const uint8_t value = redo ? write.new_value : write.old_value;
  if (write.kind == kWriteMode) {
    state.SetChannelMode(nullptr, write.channel, value);
  } else {
    state.SetGroupLevel(nullptr, write.group, write.channel, value);
  }
}

// Redo reads the record forwards from its start; undo pops it from its end, which is why the count
// stands at both ends. Both fill the same list of writes and differ only in which value ApplyWrite
// takes.
void RestoreChannelWrites(uint64_t context, CUndoStrm& stream, bool redo) {
  auto* state = dynamic_cast<CCslState*>(CRecNotifier::FromId(context));
  if (!state) return;
  std::vector<SChannelWrite> writes;
  const uint32_t count = redo ? stream.ReadU32() : stream.PopU32();
  // Checked before the resize, so that a damaged count cannot ask for a huge list.
  if (count > kMaxWrites) return;
  writes.resize(count);
  if (redo) {
    for (SChannelWrite& write : writes) {
      write.kind = stream.ReadU8();
      write.group = stream.ReadU8();
      write.channel = stream.ReadU16();
    }
    for (SChannelWrite& write : writes) write.old_value = stream.ReadU8();
    for (SChannelWrite& write : writes) write.new_value = stream.ReadU8();
  } else {
    // Popping meets everything backwards. For writes A and B the record holds A, B, old A, old B,
    // new A, new B, so undo gets new B, new A, old B, old A and then the channel, group and kind
    // of B before those of A.
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) it->new_value = stream.PopU8();
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) it->old_value = stream.PopU8();
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
      it->channel = stream.PopU16();
      it->group = stream.PopU8();
      it->kind = stream.PopU8();
    }
  }
  // All the values are read before the first is applied, so a record that ends too early changes
  // nothing.
  if (stream.Failed()) return;
  for (const SChannelWrite& write : writes) {
    if (write.channel < kConsoleChannels && write.group < 2) ApplyWrite(*state, write, redo);
  }
}

// Redo skips the old text and takes the new one; undo starts from the channel at the end, skips
// the new text and takes the old one.
void RestoreName(uint64_t context, CUndoStrm& stream, bool redo) {
  auto* scenes = dynamic_cast<CSceneSet*>(CRecNotifier::FromId(context));
  if (!scenes) return;
  uint32_t channel = 0;
  LStr text;
  if (redo) {
    channel = stream.ReadU16();
    (void)stream.ReadString();
    text = stream.ReadString();
  } else {
    channel = stream.PopU16();
    (void)stream.PopString();
    text = stream.PopString();
  }
  if (!stream.Failed()) scenes->SetChanName(nullptr, channel, text.View());
}

uint32_t ChannelWritesRestore() {
  // Registered at the first use and kept from then on, so all the records of this kind carry the
  // same restore index.
  static const uint32_t index = CUndoStrm::RegisterRestore(&RestoreChannelWrites);
  return index;
}

uint32_t NameRestore() {
  static const uint32_t index = CUndoStrm::RegisterRestore(&RestoreName);
  return index;
}

}  // namespace

// A snapshot of the display settings in the state root. The initial values are what ReadView
// returns when there is no root: one fader with slider and value, no names, no times.
struct CPlomConsoleList::View {
  bool scene_display = false;  // snmd
  uint8_t separate_fade = 0;   // spfd
  uint8_t all_modes = 0;       // chmd
  bool single = false;         // vwsg
  bool sliders = true;
  bool values = true;
  bool percent = false;
  bool meters = false;
  bool names = false;
  int32_t slider_height = 0;

  bool SecondFader() const noexcept { return scene_display && !single; }
  // True for both layouts of the times, four edits or two, and in single view as well. It speaks
  // of the room only; ShowTimes decides for each channel whether there are times to show.
  bool TimesRoom() const noexcept { return scene_display && separate_fade != 0; }
};

// The grid and its prototype cell are built before the listeners are added, so a change notice
// finds a complete list. The prototype is made here rather than in the base constructor, where the
// call to CreateCell would not reach this class.
CPlomConsoleList::CPlomConsoleList(LPane* parent, CConsoleContext* context)
    : CCellListPane(parent, parent, LListSelTracker::kModeMultiple, true, false),
      m_context(context),
      m_mode_menu(std::make_unique<LMenu>(this, LResKey(kModeMenu), nullptr)) {
  m_modes.Open(kModeNames, nullptr, kResTypeStrings);
  m_undo_names.Open(kUndoNames, nullptr, kResTypeStrings);
  InsertRows(0, 1);
  InsertColumns(0, static_cast<int32_t>(ChannelCount()));
  PrototypeCell();
  if (m_context->state) m_context->state->AddListener(this, &OnStateChange);
  if (m_context->scenes) m_context->scenes->AddListener(this, &OnScenesChange);
  if (m_context->settings) m_context->settings->AddListener(this, &OnSettingsChange);
}

// Each listener is removed with the same pair of object and function that added it; one left
// behind would be called with a list that is gone. The context and its objects therefore have to
// outlive the list.
CPlomConsoleList::~CPlomConsoleList() {
  if (m_context->settings) m_context->settings->RemoveListener(this, &OnSettingsChange);
  if (m_context->scenes) m_context->scenes->RemoveListener(this, &OnScenesChange);
  if (m_context->state) m_context->state->RemoveListener(this, &OnStateChange);
}

// ---- Reading the state

CPlomConsoleList::View CPlomConsoleList::ReadView() const {
  View view;
  const LRec* root = m_context->state ? m_context->state->Root() : nullptr;
  if (!root) return view;
  view.scene_display = root->GetU8(kCslSceneDisplay) != 0;
  view.separate_fade = root->GetU8(kCslSeparateFade);
  view.all_modes = root->GetU8(kCslAllModes);
  view.single = root->GetU8(kCslSingleView) != 0;
  view.sliders = root->GetU8(kCslShowSliders) != 0;
  view.values = root->GetU8(kCslShowValues) != 0;
  view.percent = root->GetU8(kCslShowPercent) != 0;
  view.meters = root->GetU8(kCslShowMeters) != 0;
  view.names = root->GetU8(kCslShowNames) != 0;
  view.slider_height = root->GetI32(kCslSliderHeight);
  return view;
}

bool CPlomConsoleList::SingleView() const {
  const LRec* root = m_context->state ? m_context->state->Root() : nullptr;
  return root && root->GetU8(kCslSingleView) != 0;
}

bool CPlomConsoleList::BothGroups() const {
  const LRec* root = m_context->state ? m_context->state->Root() : nullptr;
  return root && root->GetU8(kCslBothGroups) != 0;
}

// Without a state the count is 1, not 0, so the grid keeps a column.
uint32_t CPlomConsoleList::ChannelCount() const { return m_context->state ? m_context->state->ChannelCount() : 1; }

// In single view the one visible fader stands for the shown group; otherwise section and group are
// the same number. A section of -1 must not come in here, since the cast would turn it into a huge
// group.
uint32_t CPlomConsoleList::GroupOfSection(int32_t section) const noexcept {
  return SingleView() ? m_shown_group : static_cast<uint32_t>(section);
}

// ---- Grid

uint32_t CPlomConsoleList::ChannelAt(CLPoint position) const noexcept {
  // kChannels means "no channel". In single view the last row can have cells past the last
  // channel: 512 channels in 10 columns take 52 rows, so the final 8 of 520 cells end up here.
  if (position.x < 0 || position.y < 0 || position.x >= Columns() || position.y >= Rows()) return kChannels;
  const auto channel = static_cast<uint32_t>(position.y * Columns() + position.x);
  return channel < ChannelCount() ? channel : kChannels;
}

// The inverse of ChannelAt, row by row: with 10 columns, channel 25 is column 5 of row 2. The
// result depends on the current column count, so it must not be kept across a Reflow.
CLPoint CPlomConsoleList::PositionOf(uint32_t channel) const noexcept {
  const int32_t columns = std::max(Columns(), 1);
  return {static_cast<int32_t>(channel) % columns, static_cast<int32_t>(channel) / columns};
}

// Returns the channel under a point in list coordinates, or -1, and sets the group when the point
// lies on a visible fader. On the number, the name or another part of the cell the group stays -1,
// which callers take as "not on a fader".
int32_t CPlomConsoleList::ChannelAtPoint(CLPoint point, int32_t& group) {
  group = -1;
  const CLPoint position = CellAt(point);
  const uint32_t channel = ChannelAt(position);
  if (channel >= kChannels) return -1;
  auto* cell = static_cast<CConsoleCell*>(PrepareCellAt(position));
  if (!cell) return static_cast<int32_t>(channel);
  const CLRect place = CellRect(position);
  // The fader frames are relative to their cell, so the point is moved there before the test.
  const CLPoint inside{point.x - place.left, point.y - place.top};
  for (int32_t section = 0; section < 2; ++section) {
    CConsoleFaderFrame& fader = cell->Fader(static_cast<uint32_t>(section));
    if (fader.IsVisible() && fader.Frame().Contains(inside)) {
      group = static_cast<int32_t>(GroupOfSection(section));
      break;
    }
  }
  return static_cast<int32_t>(channel);
}

void CPlomConsoleList::Reflow() {
  // The selection is held as grid cells, which mean other channels once the column count changes.
  // It is taken as channel numbers before the grid is touched and turned back into cells at the
  // end.
  const std::vector<uint32_t> selected = SelectedChannels();
  const auto count = static_cast<int32_t>(ChannelCount());
  int32_t columns = count;
  int32_t rows = 1;
  if (SingleView()) {
    const int32_t cell_width = std::max(CellWidth(), 1);
    columns = std::max(1, static_cast<int32_t>(Frame().Width()) / cell_width);
    // Rounds up, so that a partly filled last row counts: 512 channels in cells of 60 on a width
    // of 800 give 13 columns and 40 rows.
    rows = (count + columns - 1) / columns;
  }
  const int32_t old_rows = Rows();
  if (columns == Columns() && rows == Rows()) return;
  BatchScope batch(*this);
  if (Rows() > rows) RemoveRows(rows, Rows() - rows);
  if (Columns() > columns) RemoveColumns(columns, Columns() - columns);
  if (Columns() < columns) InsertColumns(Columns(), columns - Columns());
  if (Rows() < rows) InsertRows(Rows(), rows - Rows());
  CLRegion region;
  for (const uint32_t channel : selected) {
    // Channels that no longer exist after the count went down drop out of the selection.
    if (channel >= ChannelCount()) continue;
    const CLPoint at = PositionOf(channel);
    region.Union(CLRect{at.x, at.y, at.x + 1, at.y + 1});
  }
  SetSelection(region);
  // The columns were chosen to fit the width, so a sideways scroll left from the single row is
  // undone, while the first row shown is kept.
  if (SingleView()) ScrollTo(0, FirstRow());
  UpdateAllCells();
  // Sent for a new row count only; a change of columns alone does not concern the header list,
  // which has one cell per row.
  if (Rows() != old_rows) LMessage(CPlomConsoleList_Rows, this, Parent()).Send();
}

void CPlomConsoleList::OnLayoutChange() {
  // A new layout ends the current gesture, so the next edit starts its own undo step.
  m_last = {};
  {
    BatchScope batch(*this);
    // The order matters: preparing the cells applies the new settings, the prototype then gives
    // the preferred size, and Reflow divides the list width by that new cell width.
    PrepareAllCells();
    if (CCellFrame* prototype = PrototypeCell()) SetCellSize(prototype->PrefWidth(0), prototype->PrefHeight(0));
    Reflow();
    UpdateAllCells();
  }
  // Sent after the batch has closed, when the sizes are final and the window can ask for
  // ColumnEdges.
  LMessage(CPlomConsoleList_Layout, this, Parent()).Send();
}

void CPlomConsoleList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  // Outside single view all the channels are in one row whatever the width, and the height does
  // not affect the columns in either view.
  if (Frame().Width() != old_frame.Width() && SingleView()) Reflow();
}

// Measures the prototype cell, which stands for all the cells since they share one layout. Entries
// of hidden parts are -1.
SConsoleColumnEdges CPlomConsoleList::ColumnEdges() {
  SConsoleColumnEdges edges;
  edges.baselines.fill(-1);
  auto* cell = static_cast<CConsoleCell*>(PrototypeCell());
  if (!cell) return edges;
  edges.cell_height = CellHeight();
  edges.baselines[0] = Centre(cell->Number(), 0);
  edges.baselines[1] = Centre(cell->ModeText(), 0);
  edges.baselines[2] = Centre(cell->Name(), 0);
  for (uint32_t section = 0; section < 2; ++section) {
    CConsoleFaderFrame& fader = cell->Fader(section);
    const int32_t top = fader.Frame().top;
    // Section 0 fills entries 3, 4 and 5, section 1 entries 6, 7 and 8, in the order value,
    // percent, slider.
    const size_t first = 3 + 3 * section;
    // The fader frame is tested as well as its parts, because a part can be set to show inside a
    // hidden frame.
    const bool shown = fader.IsVisible();
    edges.baselines[first] = shown ? Centre(fader.Value(), top) : -1;
    edges.baselines[first + 1] = shown ? Centre(fader.Percent(), top) : -1;
    edges.baselines[first + 2] = shown ? Centre(fader.Slider(), top) : -1;
  }
  const int32_t times_top = cell->Times().Frame().top;
  for (uint32_t edit = 0; edit < CConsoleCell::kTimeEdits; ++edit) {
    edges.baselines[9 + edit] = Centre(cell->Time(edit), times_top);
  }
  // With one delay and one fade the up edits stand for both.
  edges.baselines[13] = edges.baselines[9];
  // Edit 2, the up fade, was stored at 9 + 2, hence entry 11.
  edges.baselines[14] = edges.baselines[11];
  return edges;
}

// ---- Selection

std::vector<uint32_t> CPlomConsoleList::SelectedChannels() const {
  // Goes through the channels rather than the region, so the result is in ascending order and
  // selected cells without a channel are left out.
  std::vector<uint32_t> channels;
  const CLRegion& selection = Selection();
  if (selection.IsNull()) return channels;
  const uint32_t count = ChannelCount();
  for (uint32_t channel = 0; channel < count; ++channel) {
    if (selection.Contains(PositionOf(channel))) channels.push_back(channel);
  }
  return channels;
}

bool CPlomConsoleList::IsChannelSelected(uint32_t channel) const {
  return channel < ChannelCount() && Selection().Contains(PositionOf(channel));
}

void CPlomConsoleList::AddChannelToSelection(uint32_t channel) {
  if (channel < ChannelCount()) AddToSelection(PositionOf(channel));
}

// Gives the selection in terms of channels, free of the current column count. SelectChannels takes
// the same form and turns it back into cells.
CLRegion CPlomConsoleList::SelectedChannelRegion() const {
  CLRegion channels;
  for (const uint32_t channel : SelectedChannels()) {
    channels.Union(SelChannelRange(static_cast<int32_t>(channel), static_cast<int32_t>(channel) + 1));
  }
  return channels;
}

void CPlomConsoleList::SelectChannels(const CLRegion& channels) {
  CLRegion cells;
  for (const int32_t channel : SelChannelList(channels)) {
    // Stopping here instead of skipping relies on the channels coming in ascending order.
    if (static_cast<uint32_t>(channel) >= ChannelCount()) break;
    const CLPoint at = PositionOf(static_cast<uint32_t>(channel));
    cells.Union(CLRect{at.x, at.y, at.x + 1, at.y + 1});
  }
  SetSelection(cells);
}

// Selects the channels that have the same level in all the scenes, and sets both groups of each to
// that level in one undo step. With a single scene this holds for each channel, so the whole list
// is selected.
void CPlomConsoleList::SelectConstantChannels() {
  if (!m_context->scenes || !m_context->state || m_context->scenes->Count() == 0) return;
  const CSceneSet& scenes = *m_context->scenes;
  std::vector<std::array<uint8_t, kSceneTurnSize>> frames(scenes.Count());
  for (uint32_t n = 0; n < scenes.Count(); ++n) {
    // Items that GetLevels does not fill count as level 0.
    frames[n].fill(0);
    CSceneHandle(scenes.Scene(n)).GetLevels(frames[n].data(), kSceneTurnSize);
  }
  ClearSelection();
  const CCslState& state = *m_context->state;
  std::vector<SChannelWrite> writes;
  CLRegion cells;
  const uint32_t count = ChannelCount();
  for (uint32_t channel = 0; channel < count; ++channel) {
    // In a scene frame channel n is at index n + 1; index 0 belongs to no channel. WriteFrame and
    // GroupDragPayload use the same shift.
    const uint8_t level = frames[0][channel + 1];
    if (std::any_of(frames.begin(), frames.end(), [&](const auto& f) { return f[channel + 1] != level; })) continue;
    const CLPoint at = PositionOf(channel);
    cells.Union(CLRect{at.x, at.y, at.x + 1, at.y + 1});
    for (uint8_t group = 0; group < 2; ++group) {
      writes.push_back(
          {kWriteLevel, group, static_cast<uint16_t>(channel), state.GetGroupLevel(group, channel), level});
    }
  }
  SetSelection(cells);
  // kChannels is no real channel, and MergeFor refuses to merge on it, so this stays a step of its
  // own.
  RecordWrites(kUndoLevel, kChannels, 0, writes);
}

// ---- Edits

uint32_t CPlomConsoleList::MergeFor(uint32_t kind, uint32_t channel, uint32_t field, uint32_t count) {
  // Decides whether an edit continues the previous one. Dragging the slider of channel 5 sends
  // many changes: the first opens a step, the rest match m_last and reopen it. Another channel,
  // group, selection or number of writes, or a switched "both groups" setting, starts a new step.
  // The count has to match because a reopened record keeps its list of channels.
  const bool both = BothGroups();
  const bool same = channel < kChannels && m_last.kind == kind && m_last.channel == channel &&
                    m_last.field == field && m_last.count == count && m_last.both == both &&
                    m_last.selection == Selection();
  m_last = {kind, channel, field, count, both, Selection()};
  return same ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone;
}

LStr CPlomConsoleList::UndoName(uint32_t index) const { return m_undo_names.GetString(index); }

// Sets one channel, and with it the whole selection if the channel is part of it. An unselected
// channel is changed alone, even while others are selected.
void CPlomConsoleList::SetLevel(uint32_t group, uint32_t channel, int32_t value) {
  if (!m_context->state || group > 1 || channel >= ChannelCount()) return;
  const CCslState& state = *m_context->state;
  const uint8_t level = ClampLevel(value);
  std::vector<std::pair<uint32_t, uint8_t>> levels{{channel, level}};
  if (IsChannelSelected(channel)) {
    // The difference asked for, even where the edited channel stops at a
    // limit.
    const int32_t delta = value - state.GetGroupLevel(group, channel);
    // In relative mode the others move by the same difference: if the edited channel goes from 240
    // to a requested 270, it stops at 255, and one at 100 goes to 130. Otherwise they all take the
    // edited channel's level.
    for (const uint32_t other : SelectedChannels()) {
      if (other == channel) continue;
      levels.emplace_back(other, m_relative ? ClampLevel(state.GetGroupLevel(group, other) + delta) : level);
    }
  }
  RecordWrites(kUndoLevel, channel, group, LevelWrites(group, levels));
}

std::vector<SChannelWrite> CPlomConsoleList::LevelWrites(uint32_t group,
                                                         std::span<const std::pair<uint32_t, uint8_t>> levels) const {
  const CCslState& state = *m_context->state;
  // Both groups are written together in single view only, where one fader can stand for the two.
  // Outside it each group has its own fader, and the setting has no effect here.
  const bool both = SingleView() && BothGroups();
  std::vector<SChannelWrite> writes;
  for (const auto& [channel, level] : levels) {
    for (uint32_t g = 0; g < 2; ++g) {
      if (g != group && !both) continue;
      writes.push_back({kWriteLevel, static_cast<uint8_t>(g), static_cast<uint16_t>(channel),
                        state.GetGroupLevel(g, channel), level});
    }
  }
  return writes;
}

void CPlomConsoleList::RecordWrites(uint32_t kind, uint32_t channel, uint32_t field,
                                    std::span<const SChannelWrite> writes) {
  // An edit that changes nothing records no step.
  if (std::none_of(writes.begin(), writes.end(), [](const SChannelWrite& w) { return w.old_value != w.new_value; })) {
    return;
  }
  CCslState& state = *m_context->state;
  const auto count = static_cast<uint32_t>(writes.size());
  CUndoStrm step(this, state.Id(), ChannelWritesRestore(), UndoName(kind).View(), CUndoStrm::kGroupNone,
                 MergeFor(kind, channel, field, count));
  // The order of these writes is the record layout that RestoreChannelWrites takes apart from
  // either end; a change here has to be made there as well.
  step.WriteU32(count);
  for (const SChannelWrite& write : writes) {
    step.WriteU8(write.kind);
    step.WriteU8(write.group);
    step.WriteU16(write.channel);
  }
  for (const SChannelWrite& write : writes) step.WriteU8(write.old_value);
  // Divides the record: what comes before stays as first written when the record is reopened, and
  // the new values after it are replaced. This is what lets undo return to the level from before
  // the whole gesture.
  step.ClearSkip();
  for (const SChannelWrite& write : writes) step.WriteU8(write.new_value);
  step.WriteU32(count);
  for (const SChannelWrite& write : writes) {
    // Unchanged writes stay in the record but are not applied. Leaving them out of the record
    // would let its count vary from move to move, and the moves would no longer merge.
    if (write.old_value != write.new_value) ApplyWrite(state, write, true);
  }
}

void CPlomConsoleList::SetPercent(uint32_t group, uint32_t channel, int32_t percent) {
  if (!m_context->state || group > 1 || channel >= ChannelCount()) return;
  const uint8_t level = m_context->state->GetGroupLevel(group, channel);
  const int32_t typed = std::clamp(percent, 0, 100);
  // There are more levels than percent steps, so several levels show the same percent. Fixing the
  // field without a new number must not shift the level to the one that PercentToLevel gives.
  if (LevelToPercent(level) == typed) return;
  SetLevel(group, channel, PercentToLevel(typed));
}

// Applies one value to the selected channels in one group, or in both where LevelWrites says so.
// Unlike SetLevel it starts from each channel's own level, and there is no edited channel to lead
// the others.
void CPlomConsoleList::ModifySelected(uint32_t group, int32_t value, LevelOperation operation, bool percent) {
  if (!m_context->state || group > 1) return;
  const CCslState& state = *m_context->state;
  std::vector<std::pair<uint32_t, uint8_t>> levels;
  for (const uint32_t channel : SelectedChannels()) {
    const int32_t current = state.GetGroupLevel(group, channel);
    int32_t result = value;
    if (operation != LevelOperation::kSet) {
      if (percent) {
        const int32_t pc = LevelToPercent(current);
        // The value comes in as a level even in percent mode and is converted first, so the sum is
        // made in percent steps. A difference stops at 0: 30 percent minus 50 percent gives 0, not
        // -20.
        const int32_t pv = LevelToPercent(std::clamp(value, 0, 255));
        result = operation == LevelOperation::kAdd ? PercentToLevel(pc + pv) : PercentToLevel(std::max(pc - pv, 0));
      } else {
        result = operation == LevelOperation::kAdd ? current + value : current - value;
      }
    }
    levels.emplace_back(channel, ClampLevel(result));
  }
  m_last = {};
  RecordWrites(kUndoLevel, kChannels, group, LevelWrites(group, levels));
  // Cleared before and after, so that the command neither joins the step before it nor lets the
  // next slider move join it, even when RecordWrites returned without a change.
  m_last = {};
}

void CPlomConsoleList::SetMode(uint32_t channel, uint8_t mode) {
  if (!m_context->state || channel >= ChannelCount()) return;
  // An unknown mode becomes the mix mode, so a number without a menu command is not stored.
  if (mode >= kModeCount) mode = static_cast<uint8_t>(ChannelMode::kMix);
  std::vector<uint32_t> targets{channel};
  if (IsChannelSelected(channel)) {
    for (const uint32_t other : SelectedChannels()) {
      if (other != channel) targets.push_back(other);
    }
  }
  std::vector<SChannelWrite> writes;
  // The selected channels take the mode itself, as there is no relative form for modes. The group
  // of a mode write is 0 and unused, but it must be below 2 to pass the check in
  // RestoreChannelWrites.
  for (const uint32_t target : targets) {
    writes.push_back(
        {kWriteMode, 0, static_cast<uint16_t>(target), m_context->state->GetChannelMode(target), mode});
  }
  RecordWrites(kUndoMode, channel, 0, writes);
}

void CPlomConsoleList::SetSepTime(uint32_t channel, uint32_t edit, float seconds) {
  if (!m_context->state || !m_context->scenes || channel >= ChannelCount() || edit >= CConsoleCell::kTimeEdits) {
    return;
  }
  const LRec* root = m_context->state->Root();
  const int32_t selected_scene = root->GetI32(kCslSelectedScene);
  // The times belong to the selected scene, so without a valid selection there is nothing to edit.
  if (selected_scene < 0 || static_cast<uint32_t>(selected_scene) >= m_context->scenes->Count()) return;
  const CSceneHandle scene(m_context->scenes->Scene(static_cast<uint32_t>(selected_scene)));
  LRec* times = scene.FindChanTiming(static_cast<int32_t>(channel));
  if (!times) return;
  // Relies on the four time fields following each other in the order of the edits: up delay, down
  // delay, up fade, down fade.
  const auto field = static_cast<uint8_t>(kSctUpDelay + edit);
  // With one delay and one fade, the up edits set the down times as well.
  uint8_t partner = kRecNoField;
  if (root->GetU8(kCslSceneDisplay) == 1 && root->GetU8(kCslSeparateFade) == 2) {
    if (edit == 0) partner = kSctDownDelay;
    if (edit == 2) partner = kSctDownFade;
  }
  const float value = std::clamp(seconds, 0.0f, CConsoleCell::kTimeMax);
  // The difference is taken after limiting, unlike in SetLevel. In relative mode, 5.0 changed to
  // 7.5 adds 2.5 to the others, and one at 998.0 stops at 999.9.
  const float delta = value - times->GetFloat(field);
  std::vector<std::pair<LRec*, float>> writes{{times, value}};
  if (IsChannelSelected(channel)) {
    for (const uint32_t other : SelectedChannels()) {
      LRec* other_times = other == channel ? nullptr : scene.FindChanTiming(static_cast<int32_t>(other));
      // Selected channels without times in this scene are passed over; no time record is made for
      // them.
      if (!other_times) continue;
      const float other_value = std::clamp(other_times->GetFloat(field) + delta, 0.0f, CConsoleCell::kTimeMax);
      writes.emplace_back(other_times, m_relative ? other_value : value);
    }
  }
  // Time fields are fixed once per typed value or step: each is a step.
  m_last = {};
  // Groups the field changes of all the channels, partners included, so that they undo together.
  CUndoStrmGroup step(this, UndoName(kUndoTimes).View());
  for (const auto& [record, seconds_now] : writes) {
    LRecRef ref(record);
    ref.SetFloat(this, field, seconds_now);
    // The down time gets the value of its up time, not the difference, so the two agree afterwards
    // even if they differed before.
    if (partner != kRecNoField) ref.SetFloat(this, partner, seconds_now);
  }
}

void CPlomConsoleList::SetName(uint32_t channel, std::string_view name) {
  if (!m_context->scenes || channel >= kChannels) return;
  CSceneSet& scenes = *m_context->scenes;
  const LStr old = scenes.GetChanName(channel);
  if (old.View() == name) return;
  // The text field reports changes while it is edited. With the channel as key and a fixed field
  // and count, changes to one name merge, and undo brings back the name from before the typing.
  CUndoStrm step(this, scenes.Id(), NameRestore(), UndoName(kUndoName).View(), CUndoStrm::kGroupNone,
                 MergeFor(kUndoName, channel, 0, 1));
  step.WriteU16(static_cast<uint16_t>(channel));
  step.WriteString(old.View());
  step.ClearSkip();
  step.WriteString(name);
  step.WriteU16(static_cast<uint16_t>(channel));
  scenes.SetChanName(nullptr, channel, name);
}

// The colour is seen in the name text, so colouring is offered only while names are shown.
bool CPlomConsoleList::CanColor() const { return ReadView().names && !SelectedChannels().empty(); }

void CPlomConsoleList::SetSelectedColor(uint8_t mark) {
  const std::vector<uint32_t> channels = SelectedChannels();
  if (!m_context->scenes || channels.empty()) return;
  CUndoStrmGroup step(this, UndoName(kUndoColor).View());
  for (const uint32_t channel : channels) m_context->scenes->SetChanColor(this, channel, mark);
  m_last = {};
}

// ---- Settings

void CPlomConsoleList::SetValueDisplay(uint8_t display) {
  const bool on = display != 0;
  if (m_toggle == on) return;
  m_toggle = on;
  // The toggle mode reaches the faders in PrepareCell, so the cells have to be prepared again;
  // loading them would not be enough.
  ReleaseCells();
  PrepareAllCells();
}

void CPlomConsoleList::SetShownGroup(uint32_t group) {
  group &= 1;
  if (group == m_shown_group) return;
  m_shown_group = group;
  // Outside single view both groups have their own faders, so the number is just kept for the next
  // time single view is on.
  if (!SingleView() || !m_context->state) return;
  BatchScope batch(*this);
  const uint32_t count = ChannelCount();
  for (uint32_t channel = 0; channel < count; ++channel) {
    // A cell whose two levels are equal looks the same for either group and need not be drawn
    // again.
    if (m_context->state->GetGroupLevel(0, channel) != m_context->state->GetGroupLevel(1, channel)) {
      UpdateCell(PositionOf(channel));
    }
  }
}

void CPlomConsoleList::SetFaderHeight(int32_t height) {
  if (!m_context->state) return;
  const View view = ReadView();
  const int32_t sliders = view.SecondFader() ? 2 : 1;
  // A stored height below the minimum stands for the default height, which the sum below has to
  // use as well.
  const int32_t slider_height =
      view.slider_height < CConsoleFaderFrame::kMinSliderHeight ? CConsoleFaderFrame::kDefaultSliderHeight
                                                                 : view.slider_height;
  // The part of the cell that is not slider keeps its height, and the sliders share the remainder.
  // A cell of 300 with two sliders of 100 has a rest of 100; asked for 400, each slider becomes
  // 150.
  const int32_t rest = CellHeight() - sliders * slider_height;
  const int32_t wanted = std::max((height - rest) / sliders, CConsoleFaderFrame::kMinSliderHeight);
  // Nothing is laid out here: the change notice for this field leads to OnLayoutChange, which
  // measures the cells again.
  LRecRef(m_context->state->Root()).SetI32(nullptr, kCslSliderHeight, wanted);
}

// Returns 1 when the focus is in a value field, 2 in a percent field and 0 anywhere else,
// including no focus at all.
int32_t CPlomConsoleList::FocusedValueKind() {
  CLPoint position;
  if (!GetFocusCell(position)) return 0;
  const CellRef ref(*this, position, true);
  auto* cell = static_cast<CConsoleCell*>(ref.Frame());
  if (!cell) return 0;
  for (uint32_t section = 0; section < 2; ++section) {
    CConsoleFaderFrame& fader = cell->Fader(section);
    if (cell->FocusedChild() != &fader) continue;
    if (fader.FocusedChild() == &fader.Value()) return 1;
    if (fader.FocusedChild() == &fader.Percent()) return 2;
  }
  return 0;
}

bool CPlomConsoleList::FocusedChannel(uint32_t& channel, uint32_t& group) {
  CLPoint position;
  if (!GetFocusCell(position)) return false;
  const uint32_t found = ChannelAt(position);
  if (found >= ChannelCount()) return false;
  channel = found;
  // Holds when the focus is outside both faders, for instance in the name; a focused fader
  // replaces it below.
  group = GroupOfSection(0);
  const CellRef ref(*this, position, true);
  if (auto* cell = static_cast<CConsoleCell*>(ref.Frame())) {
    for (int32_t section = 0; section < 2; ++section) {
      if (cell->FocusedChild() == &cell->Fader(static_cast<uint32_t>(section))) group = GroupOfSection(section);
    }
  }
  return true;
}

// ---- Meters

void CPlomConsoleList::UpdateMeters(std::span<const uint8_t> levels) {
  const bool shown = ReadView().meters;
  const size_t count = std::min<size_t>(levels.size(), ChannelCount());
  BatchScope batch(*this);
  for (size_t channel = 0; channel < count; ++channel) {
    if (m_meters[channel] == levels[channel]) continue;
    // Stored even while meters are off, so that the right level is there when they are switched
    // on. A shorter list of levels leaves the remaining channels as they were.
    m_meters[channel] = levels[channel];
    if (shown) UpdateCell(PositionOf(static_cast<uint32_t>(channel)));
  }
}

// ---- Cells

std::unique_ptr<CCellFrame> CPlomConsoleList::CreateCell() { return std::make_unique<CConsoleCell>(this); }

// Applies the settings that are the same for all the cells: which panes show and how the faders
// are built. The values of a single channel come later, in LoadCell.
void CPlomConsoleList::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  auto& cell = static_cast<CConsoleCell&>(frame);
  const View view = ReadView();
  cell.SetSeparateFade(view.TimesRoom());
  for (uint32_t section = 0; section < 2; ++section) {
    CConsoleFaderFrame& fader = cell.Fader(section);
    // The meter is asked for only together with a value or percent field.
    fader.Configure(view.values, view.percent, view.meters && (view.values || view.percent), view.sliders,
                    view.slider_height);
    fader.SetToggleMode(m_toggle);
  }
  ShowPane(cell.Fader(1), view.SecondFader());
  ShowPane(cell.FaderSeparator(), view.SecondFader());
  ShowPane(cell.ModeText(), view.all_modes >= kAllModesPerChannel);
  ShowPane(cell.Name(), view.names);
  // Hidden at first, because not each channel need have times; ShowTimes shows them on loading.
  // Their room comes from SetSeparateFade, so the cell size does not depend on the channel.
  ShowPane(cell.Times(), false);
  // Edits 1 and 3 are the down times, which have no field of their own while one delay and one
  // fade are shown.
  for (uint32_t edit = 1; edit < CConsoleCell::kTimeEdits; edit += 2) {
    ShowPane(cell.Time(edit), view.separate_fade != 2);
  }
  // Measure with the widest texts.
  cell.Number().SetText("512");
  // Comes last, so that the layout takes account of the panes shown and hidden above and of the
  // widest number.
  cell.ChangeState(LPaneState::kRelayout);
}

bool CPlomConsoleList::LoadCell(CCellFrame& frame, CLPoint position) {
  const uint32_t channel = ChannelAt(position);
  if (channel >= kChannels || !m_context->state) return false;
  auto& cell = static_cast<CConsoleCell&>(frame);
  const View view = ReadView();
  const CCslState& state = *m_context->state;
  cell.Number().SetText(FormatULong(channel + 1).View());
  if (view.all_modes >= kAllModesPerChannel) {
    cell.ModeText().SetText(m_modes.GetString(state.GetChannelMode(channel)).View());
  }
  // In single view the first fader shows the chosen group; otherwise it is group 0 and the second
  // fader is group 1.
  const uint32_t first_group = view.single ? m_shown_group : 0;
  cell.Fader(0).ShowLevel(state.GetGroupLevel(first_group, channel));
  cell.Fader(0).ShowMeter(m_meters[channel]);
  if (view.SecondFader()) {
    cell.Fader(1).ShowLevel(state.GetGroupLevel(1, channel));
    cell.Fader(1).ShowMeter(m_meters[channel]);
  }
  if (view.names && m_context->scenes) {
    const LStr name = m_context->scenes->GetChanName(channel);
    // The notice that leads here can come from typing in this very field. Setting an equal text
    // again is avoided, so the field being edited is left alone.
    if (cell.Name().GetText() != name.View()) cell.Name().SetText(name.View());
    cell.Name().SetTextColor(NameColor(m_context->scenes->GetChanColor(channel)));
  }
  ShowTimes(cell, channel);
  return true;
}

// Shows the times of a channel in the selected scene, or the time left while a scene fades.
// Without a time record for the channel the whole pane is hidden.
void CPlomConsoleList::ShowTimes(CConsoleCell& cell, uint32_t channel) {
  const View view = ReadView();
  const LRec* times = nullptr;
  if (view.TimesRoom() && m_context->scenes) {
    const int32_t selected = m_context->state->Root()->GetI32(kCslSelectedScene);
    if (selected >= 0 && static_cast<uint32_t>(selected) < m_context->scenes->Count()) {
      times = CSceneHandle(m_context->scenes->Scene(static_cast<uint32_t>(selected)))
                  .FindChanTiming(static_cast<int32_t>(channel));
    }
  }
  ShowPane(cell.Times(), times != nullptr);
  if (!times) return;
  for (uint32_t edit = 0; edit < CConsoleCell::kTimeEdits; ++edit) {
    CMonitorNumVol& field = cell.Time(edit);
    // Bit n of m_monitor belongs to edit n. While it is set, the field shows the time left, or
    // nothing once that is 0; when it is clear, the field shows the stored time and can be edited.
    // Edit 2 has the bit of value 4.
    if ((m_monitor[channel] & (1u << edit)) != 0) {
      if (!field.IsMonitoring()) field.BeginMonitor();
      const int32_t left = m_context->state->GetRunValue(channel, static_cast<uint8_t>(kCslUpDelayLeft + edit));
      field.SetNumText(left == 0 ? std::string_view() : FormatLong(left).View());
    } else {
      if (field.IsMonitoring()) field.EndMonitor();
      field.SetValue(times->GetFloat(static_cast<uint8_t>(kSctUpDelay + edit)));
    }
  }
}

void CPlomConsoleList::DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) {
  ++m_cells_drawn;
  CCellListPane::DrawCell(context, cell, cell_rect);
}

void CPlomConsoleList::Draw(LDrawContext& context) {
  CCellListPane::Draw(context);
  // Drawn after the cells, so that they do not cover the drop highlight.
  m_drop.DrawHighlight(context);
}

// ---- Drags

LHandle<LScrapData> CPlomConsoleList::GroupDragPayload(uint32_t group) const {
  LHandle<LScrapData> payload(new LScrapData);
  CSceneHandle scene;
  // On failure the payload is empty but not null, so StartGroupDrag can pass it on without a test.
  if (group > 1 || !m_context->state || !scene.CreateNew()) return payload;
  const SLastUsedValues fallback;
  // The new scene holds levels only, so it gets its times from the settings and the last used
  // values, or from fresh defaults when there are none.
  scene.ApplyDefaultTimes(nullptr, m_context->settings, m_last_used ? *m_last_used : fallback);
  uint8_t frame[kSceneTurnSize] = {};
  for (uint32_t channel = 0; channel < kChannels; ++channel) {
    frame[channel + 1] = m_context->state->GetGroupLevel(group, channel);
  }
  scene.SetLevels(nullptr, frame, kSceneTurnSize);
  const std::vector<uint8_t> item = SceneItemBytes(scene.Record());
  if (!item.empty()) AddScrapItem(*payload, "", SceneDragFlavor().code, item, 0);
  return payload;
}

void CPlomConsoleList::StartGroupDrag(uint32_t group) {
  if (m_dragger || group > 1) return;
  m_dragger = std::make_unique<CDragger>(this);
  m_dragger->SetPayload(GroupDragPayload(group));
  CLRect area = Frame();
  const CLPoint origin = GlobalToLocal({0, 0});
  // Moves the area to global coordinates. GlobalToLocal of the global origin gives the list's
  // position with the sign turned: a list at (200, 100) yields (-200, -100), and taking that away
  // adds the position.
  area.Offset(-origin.x, -origin.y);
  m_dragger->SetRegion(CLRegion::Create(area));
  // Remembered until the drag ends, so that HandleDrop can refuse to drop a group on itself.
  m_drag_group = static_cast<int32_t>(group);
}

// Sets all the channels of one group from a frame; callers check the group and the state first.
// Channels past the end of a short frame go to 0.
void CPlomConsoleList::WriteFrame(uint32_t group, std::span<const uint8_t> frame) {
  CCslState& state = *m_context->state;
  bool changes = false;
  // A first pass looks for a difference, so that dropping identical levels does not leave an empty
  // undo step.
  for (uint32_t channel = 0; channel < kChannels && !changes; ++channel) {
    const uint8_t level = channel + 1 < frame.size() ? frame[channel + 1] : 0;
    changes = state.GetGroupLevel(group, channel) != level;
  }
  if (!changes) return;
  CUndoStrmGroup step(this, UndoName(kUndoDrop).View());
  for (uint32_t channel = 0; channel < kChannels; ++channel) {
    const uint8_t level = channel + 1 < frame.size() ? frame[channel + 1] : 0;
    if (state.GetGroupLevel(group, channel) != level) state.SetGroupLevel(this, group, channel, level);
  }
  m_last = {};
}

bool CPlomConsoleList::DropScene(uint32_t group, std::span<const uint8_t> bytes) {
  if (group > 1 || !m_context->state) return false;
  const LRecPtr scene = ReadSceneItem(bytes);
  if (!scene) return false;
  WriteFrame(group, scene->U8Items(kScnTurn));
  return true;
}

bool CPlomConsoleList::DropSelectionSet(std::span<const uint8_t> bytes) {
  CSelSetRec set;
  if (!set.ReadBytes(bytes)) return false;
  // Replaces the selection; levels are not touched, and the group under the pointer plays no part.
  SelectChannels(DecodeSelRunBytes(set.bytes));
  return true;
}

bool CPlomConsoleList::DropLineState(uint32_t group, std::span<const uint8_t> bytes) {
  if (group > 1 || !m_context->state) return false;
  const std::optional<std::vector<uint8_t>> frame = ReadDmxLineState(bytes);
  if (!frame) return false;
  WriteFrame(group, *frame);
  return true;
}

// Follows a drag over the list from entering to dropping. An unchanged message as the result means
// the drag is not for this list and Handle goes on with it; an empty one means it was dealt with.
LMessage CPlomConsoleList::HandleDrop(const LMessage& in) {
  const int32_t state = m_drop.Track(in);
  switch (state) {
    case kDropStateNone:
      return in;
    case kDropStateEnter: {
      LDropReader reader(m_drop.Drag());
      m_drop_selection = reader.HasFlavor(SelectionSetFlavor());
      m_drop_group = -1;
      // Anything else is nobody's here.
      if (!m_drop_selection && !reader.HasFlavor(SceneDragFlavor()) && !reader.HasFlavor(DmxLineStateFlavor())) {
        return in;
      }
      m_drop.Accept();
      // The entry is handled as a first move too, so the highlight appears at once.
      [[fallthrough]];
    }
    case kDropStateDrag: {
      if (!m_drop.IsAccepting() || !m_drop.Drag()) return LMessage::Empty();
      if (m_drop_selection) {
        m_drop.SetHighlight(CLRegion::Create(Frame()));
        return LMessage::Empty();
      }
      const CLPoint global = m_drop.Drag()->GlobalPoint();
      const CLPoint point = GlobalToLocal(global);
      int32_t group = -1;
      const int32_t channel = ChannelAtPoint(point, group);
      // In single view the whole list is the target, so a point beside the faders or past the last
      // channel counts as well.
      if (SingleView() && Frame().Contains(point)) group = static_cast<int32_t>(m_shown_group);
      // A group dragged from this list is no target for itself. Without such a drag m_drag_group
      // is -1, and the line changes nothing.
      if (group == m_drag_group) group = -1;
      m_drop_group = group;
      CLRegion highlight;
      if (group >= 0 && SingleView()) {
        highlight = CLRegion::Create(Frame());
      } else if (group >= 0 && channel >= 0) {
        const CLPoint position = PositionOf(static_cast<uint32_t>(channel));
        auto* cell = static_cast<CConsoleCell*>(PrepareCellAt(position));
        if (cell) {
          // Outside single view the group is also the section number, so it can pick the fader
          // directly. Its frame is moved from cell to list coordinates for the highlight.
          CLRect section = cell->Fader(static_cast<uint32_t>(group)).Frame();
          const CLRect place = CellRect(position);
          section.Offset(place.left, place.top);
          highlight = CLRegion::Create(section);
        }
      }
      m_drop.SetHighlight(highlight);
      return LMessage::Empty();
    }
    case kDropStateDrop: {
      // The target is the one found by the last move, the same that was highlighted, not a new
      // search at the drop.
      const int32_t group = m_drop_group;
      m_drop_group = -1;
      LDropReader reader(m_drop.Drag());
      if (m_drop_selection) {
        if (const auto set = reader.GetFlavorData(SelectionSetFlavor(), 0)) DropSelectionSet(*set);
        return LMessage::Empty();
      }
      if (group < 0) return LMessage::Empty();
      // If the drag carries both forms, the scene wins and the line state is not read.
      if (const auto scene = reader.GetFlavorData(SceneDragFlavor(), 0)) {
        DropScene(static_cast<uint32_t>(group), *scene);
      } else if (const auto lines = reader.GetFlavorData(DmxLineStateFlavor(), 0)) {
        DropLineState(static_cast<uint32_t>(group), *lines);
      }
      return LMessage::Empty();
    }
    case kDropStateLeave:
      m_drop_group = -1;
      m_drop_selection = false;
      return LMessage::Empty();
    default:
      return LMessage::Empty();
  }
}

// ---- Messages

void CPlomConsoleList::PopModeMenu(uint32_t channel, CTextSlot& slot) {
  m_mode_menu->ResetStates();
  for (const char* command : kModeCommands) m_mode_menu->EnableCommand(command);
  const uint8_t mode = m_context->state->GetChannelMode(channel);
  for (uint32_t i = 0; i < m_mode_menu->Count(); ++i) {
    LMenuItem* item = m_mode_menu->ItemAt(i);
    // The mode is tested first, since a stored number past the last command would read beyond the
    // array.
    item->SetChecked(mode < kModeCount && item->HasCommand(kModeCommands[mode]));
  }
  m_mode_menu->ApplyStates();
  const LMenuItem* chosen = PopupContextMenu(&slot, m_mode_menu.get(), false);
  // Closing the menu without a choice leaves the mode as it is.
  if (!chosen) return;
  uint8_t picked = 0;
  for (uint8_t m = 0; m < kModeCount; ++m) {
    if (chosen->HasCommand(kModeCommands[m])) picked = m;
  }
  SetMode(channel, picked);
}

// Finds the cell and channel that a control's message came from and calls the matching setter. It
// returns the message itself when it is not for this list, so that Handle can try its other cases.
LMessage CPlomConsoleList::HandleCellMessage(const LMessage& in) {
  CLPoint position;
  auto* cell = static_cast<CConsoleCell*>(FindCellOf(in.Origin(), &position));
  if (!cell) return in;
  const uint32_t channel = ChannelAt(position);
  if (channel >= kChannels) return in;
  const int32_t section = cell->SectionOf(in.Origin());
  if (in.Is(CSlider_Change) && section >= 0) {
    CConsoleFaderFrame& fader = cell->Fader(static_cast<uint32_t>(section));
    if (in.Origin() != &fader.Slider()) return in;
    // The slider names a section, while the edit needs a group; in single view GroupOfSection
    // gives the shown one.
    SetLevel(GroupOfSection(section), channel, fader.Slider().GetIntValue());
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && section >= 0) {
    CConsoleFaderFrame& fader = cell->Fader(static_cast<uint32_t>(section));
    if (in.Origin() == &fader.Value()) {
      SetLevel(GroupOfSection(section), channel, static_cast<int32_t>(fader.Value().GetValue()));
      return LMessage::Empty();
    }
    if (in.Origin() == &fader.Percent()) {
      SetPercent(GroupOfSection(section), channel, static_cast<int32_t>(std::lround(fader.Percent().GetValue())));
      return LMessage::Empty();
    }
    return in;
  }
  const int32_t edit = cell->TimeEditOf(in.Origin());
  if (in.Is(CNumVol_Fix) && edit >= 0) {
    SetSepTime(channel, static_cast<uint32_t>(edit), cell->Time(static_cast<uint32_t>(edit)).GetValue());
    return LMessage::Empty();
  }
  if (in.Is(CMonitorNumVol_ExitMonitor) && edit >= 0) {
    // Leaving the display of the time left clears the bit of this edit alone: for edit 1, 0xFF
    // becomes 0xFD. The field then shows the stored time until the scene fading field changes and
    // sets the bits anew.
    m_monitor[channel] = static_cast<uint8_t>(m_monitor[channel] & ~(1u << edit));
    return LMessage::Empty();
  }
  if (in.Is(CTextSlot_Click) && in.Origin() == &cell->ModeText()) {
    PopModeMenu(channel, cell->ModeText());
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Change) && in.Origin() == &cell->Name()) {
    SetName(channel, cell->Name().GetText());
    return LMessage::Empty();
  }
  return in;
}

LMessage CPlomConsoleList::Handle(const LMessage& in) {
  // While a pane is being destroyed the message goes straight to the base class, without a look at
  // cells, drags or the mouse.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (m_dragger && in.Origin() == m_dragger.get()) {
    if (in.Is(CDragger_Drag)) return LMessage::Retarget(in, in.Origin());  // the dragger runs the drag
    if (in.Is(CDragger_End)) {
      // The end of the drag frees the dragger, which lets StartGroupDrag begin another, and makes
      // the dragged group a valid target again.
      m_dragger.reset();
      m_drag_group = -1;
      return LMessage::Empty();
    }
  }
  if (in.Is(CSlider_Change) || in.Is(CNumVol_Fix) || in.Is(CTextSlot_Click) || in.Is(LEditText_Change) ||
      in.Is(CMonitorNumVol_ExitMonitor)) {
    const LMessage rest = HandleCellMessage(in);
    if (rest.IsEmpty()) return rest;
  }
  const LMessage rest = HandleDrop(in);
  if (rest.IsEmpty()) return rest;
  const LMouseState* mouse = LMouseState::Instance();
  // Reached after the controls and the drop have had their turn. A click on a fader frame starts a
  // group drag; elsewhere it goes to the base class.
  if (in.Is(LMouse_Click) && mouse && in.Origin() == mouse && !m_dragger) {
    const LMousePoint where = mouse->Location();
    int32_t group = -1;
    ChannelAtPoint(GlobalToLocal({where.x, where.y}), group);
    if (group >= 0) {
      StartGroupDrag(static_cast<uint32_t>(group));
      return LMessage::Empty();
    }
  }
  return CCellListPane::Handle(in);
}

// ---- Change notices

void CPlomConsoleList::OnStateChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CPlomConsoleList*>(context);
  const LRec* record = change.record;
  if (!record || !self.m_context->state) return;
  const CCslState& state = *self.m_context->state;
  // A negative item stands for a change that cannot be tied to one channel, so all the cells are
  // updated. Items past the channel count have no cell.
  const auto update_channel = [&self](int32_t item) {
    if (item < 0) {
      self.UpdateAllCells();
    } else if (static_cast<uint32_t>(item) < self.ChannelCount()) {
      self.UpdateCell(self.PositionOf(static_cast<uint32_t>(item)));
    }
  };
  if (record == state.Root()) {
    const uint8_t field = change.field;
    const View view = self.ReadView();
    // Relies on the field order: the fields up to the slider height are taken as ones that change
    // the layout. A new root field numbered among them would cause a full layout too.
    if (field <= kCslSliderHeight || field == kCslChannelCount) {
      self.OnLayoutChange();
    } else if (field == kCslSelectedScene && view.TimesRoom()) {
      self.UpdateAllCells();
    } else if (field == kCslSceneFading) {
      // When a fade begins, all the edits of all the channels turn to the time left; when it ends,
      // they turn back. Of the eight bits set, the lower four are used.
      self.m_monitor.fill(record->GetU8(kCslSceneFading) != 0 ? 0xFF : 0);
      if (view.TimesRoom()) self.UpdateAllCells();
    } else if (field >= kCslUpDelayLeft && field <= kCslDownFadeLeft && view.TimesRoom()) {
      // A changed value touches one channel. Other kinds of change can shift the items, so they
      // update all the cells.
      update_channel(change.kind == LRecChangeKind::kValue ? change.item : -1);
    }
    return;
  }
  if (record == state.FaderSet()) {
    if (change.field == kFdsModes) update_channel(change.kind == LRecChangeKind::kValue ? change.item : -1);
    return;
  }
  // Schemas are compared by address, which takes in the level records of both groups. The item
  // number is the channel.
  if (&record->Schema() == &FaderGroupSchema() && change.field == kFdgLevels) {
    update_channel(change.kind == LRecChangeKind::kValue ? change.item : -1);
  }
}

void CPlomConsoleList::OnScenesChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CPlomConsoleList*>(context);
  const LRec* record = change.record;
  if (!record || !self.m_context->scenes) return;
  if (record == self.m_context->scenes->Root()) {
    if (change.field != kCsnChanNames && change.field != kCsnChanColors) return;
    // Cells are loaded again, never released: a name field being typed in
    // keeps its focus and its text while the list grows.
    const bool item_moved = change.kind == LRecChangeKind::kInsert || change.kind == LRecChangeKind::kRemove;
    if (change.item < 0 || (change.kind != LRecChangeKind::kValue && !item_moved)) {
      self.UpdateAllCells();
      return;
    }
    // An insertion or removal shifts the items after it (a removal also
    // empties the channel past the new end).
    const uint32_t first = static_cast<uint32_t>(change.item);
    // After a removal the list is one shorter, so one is added to reach the channel that has just
    // lost its entry. Removing item 3 of 10 leaves 9, and channels 3 to 9 are updated. A changed
    // value updates its own channel only.
    const uint32_t count = record->ItemCount(change.field) + (change.kind == LRecChangeKind::kRemove ? 1 : 0);
    const uint32_t end = item_moved ? std::max(count, first + 1) : first + 1;
    CCellListPane::BatchScope batch(self);
    for (uint32_t channel = first; channel < end && channel < self.ChannelCount(); ++channel) {
      self.UpdateCell(self.PositionOf(channel));
    }
    return;
  }
  if (!self.ReadView().TimesRoom()) return;
  if (&record->Schema() == &SceneTimeSchema()) {
    // The record may belong to a scene that is not selected; the cell is then loaded again with
    // the values it already shows.
    const int32_t channel = record->GetI32(kSctChan);
    if (channel >= 0 && static_cast<uint32_t>(channel) < self.ChannelCount()) {
      self.UpdateCell(self.PositionOf(static_cast<uint32_t>(channel)));
    }
  } else if (&record->Schema() == &SceneSchema() && change.field == kScnChanTimes) {
    // Adding or removing time records changes which channels have times at all, so the whole list
    // is loaded again.
    self.UpdateAllCells();
  }
}

void CPlomConsoleList::OnSettingsChange(void* context, LRecChange& change) {
  auto& self = *static_cast<CPlomConsoleList*>(context);
  const CAppSettings* settings = self.m_context->settings;
  if (settings && change.record == settings->Root() && change.field == kSetCcst) self.UpdateAllCells();
}
