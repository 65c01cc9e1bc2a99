/*
 * Shows the steps of one control in one scene as a grid, with a column per instrument and a row
 * per step, and a second list that numbers the rows. Edits in a cell arrive in Handle, go through
 * OnCellMessage to the Fix methods and are written to the scene set with undo. The set then
 * reports the change to OnSceneSet, which updates the rows and cells. Playback changes start a
 * timer, and UpdateMarkers redraws the cells whose marker moved when it expires. The current-step
 * array has to stay in line with the columns.
 */
#include "equipment/lists/eq_env_list.h"

#include <algorithm>

#include "equipment/lists/eq_cell_look.h"
#include "equipment/model/eq_model_tables.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/records/chunk_payload.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/scrap.h"
#include "foundation/text/numbers.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/menus/menu.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kEnvNames[] = "EQENVLIST";
constexpr char kEnvCellLayout[] = "EQENVCELL";
constexpr char kHeadCellLayout[] = "EQENVHCELL";
constexpr char kHeadCaptions[] = "EQENVHCELL";
constexpr float kMaxSeconds = 999.9f;
constexpr uint32_t kTimeDecimals = 1;
// The cell fields, as gang edits name them.
constexpr uint32_t kFieldDelay = 1;
constexpr uint32_t kFieldFade = 2;
constexpr uint32_t kFieldLevel = 3;

void UseEnvLayout(CCellFrame& frame, const char* name) {
  LStrListResRef layout;
  layout.Open(name, nullptr, kResTypeLayout);
  frame.SetLayout(layout, LLayoutMode::kLive);
}

}  // namespace

// ---- Cells

CEqEnvCell::CEqEnvCell(CCellListPane* list)
    : CCellFrame(list),
      m_delay(this, this, kTimeDecimals, 0),
      m_fade(this, this, kTimeDecimals, 0),
      m_level(this, this, 0, 0),
      m_separator(this),
      m_marker(this, this) {
  m_delay.SetRange(0.0f, kMaxSeconds, 0.1f);
  m_fade.SetRange(0.0f, kMaxSeconds, 0.1f);
  // A starting range; LoadCell sets style and range anew for the level unit and the width of the
  // shown control.
  m_level.SetRange(0.0f, 255.0f, 1.0f);
  m_marker.SetColor(LColorSpec::FromRGB(0, 255, 0));
  EqShowPane(m_marker, false);
  UseEnvLayout(*this, kEnvCellLayout);
}

CEqEnvCell::~CEqEnvCell() = default;

void CEqEnvCell::SetHighlight(uint8_t highlight) {
  // Kept because the background alone does not show highlight 1; Draw needs the value to paint the
  // ring.
  m_highlight = highlight;
  EqApplyHighlight(*this, highlight);
}

void CEqEnvCell::Draw(LDrawContext& context) {
  // The cell's own content comes first, so the ring lies on top of it.
  CCellFrame::Draw(context);
  EqDrawHighlightRing(context, *this, m_highlight);
}

CEqEnvHeadCell::CEqEnvHeadCell(CCellListPane* list, const EqEnvColumns& columns)
    : CCellFrame(list),
      m_columns(columns),
      m_number(this, this),
      m_captions{{this, this}, {this, this}, {this, this}},
      m_separator(this) {
  m_number.SetAlignment(platform::TextAlign::kCenter);
  LStrListResRef captions;
  captions.Open(kHeadCaptions, nullptr, kResTypeStrings);
  for (uint32_t n = 0; n < 3; ++n) {
    m_captions[n].SetFont(LFont(platform::FontKind::kSmallSystem));
    m_captions[n].SetText(captions.GetString(n).View());
  }
  UseEnvLayout(*this, kHeadCellLayout);
}

CEqEnvHeadCell::~CEqEnvHeadCell() = default;

void CEqEnvHeadCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  engine.SetVar("bs0", m_columns[0]);
  engine.SetVar("bs1", m_columns[1]);
  engine.SetVar("bs2", m_columns[2]);
}

std::array<int32_t, 3> CEqEnvList::FieldColumns() {
  // Measured on the prototype cell, so the positions are known even when the grid has no rows.
  // Without such a cell all three are 0.
  auto* cell = dynamic_cast<CEqEnvCell*>(PrototypeCell());
  if (!cell) return {};
  return {cell->Delay().Frame().left, cell->Fade().Frame().left, cell->Level().Frame().left};
}

// ---- Step grid

CEqEnvList::CEqEnvList(LHandler* owner, LPane* parent, CEqScnSet& set, CEqFxRunner* runner)
    : CEqScnDList(owner, parent, set, LListSelTracker::kModeMultiple), m_runner(runner) {
  m_names.Open(kEnvNames, nullptr, kResTypeStrings);
  const auto instruments = static_cast<int32_t>(set.InstrumentCount());
  if (instruments > 0) InsertColumns(0, instruments);
  // One entry per instrument, -1 meaning no current step.
  m_current.assign(set.InstrumentCount(), -1);
  // Asked for here, where the virtual CreateCell already resolves to this class; in the base
  // constructor it would not.
  PrototypeCell();
  set.AddListener(this, &OnSceneSet);
  if (m_runner) m_runner->AddChangeListener(this, &OnRunner);
}

CEqEnvList::~CEqEnvList() {
  // Both registrations hold a bare pointer to this list, so they have to go before it does. The
  // set and the runner must therefore still exist here.
  if (m_runner) m_runner->RemoveChangeListener(this, &OnRunner);
  Set().RemoveListener(this, &OnSceneSet);
}

void CEqEnvList::SetScene(int32_t scene) {
  if (scene == Scene()) return;
  // The base stores the new scene first, because RefreshSteps counts its rows from Scene().
  // Choosing the same scene again returns above and so keeps the selection.
  CEqScnDList::SetScene(scene);
  RefreshSteps();
}

void CEqEnvList::SetControl(int32_t control) {
  if (control == Control()) return;
  CEqScnDList::SetControl(control);
  RefreshSteps();
}

void CEqEnvList::SetLevelUnit(EqLevelUnit unit) {
  if (unit == m_unit) return;
  m_unit = unit;
  // The unit changes how levels are shown, not which steps there are, so rows and selection are
  // not rebuilt.
  RefreshAll();
}

uint32_t CEqEnvList::ChannelCount() const {
  // A negative control is read as control 0. A control past the end counts as one channel wide.
  const auto control = static_cast<size_t>(std::max(Control(), 0));
  return control < Set().ControlCount() ? Set().ChannelMap().Entry(control).count : 1;
}

int32_t CEqEnvList::LongestTrack() const {
  // Tracks of 3, 7 and 0 steps give 7 rows; the shorter columns then have cells without a step.
  // With nothing showing there are no rows.
  if (!Showing()) return 0;
  const CEqScene* scene = Set().Scene(static_cast<size_t>(Scene()));
  size_t longest = 0;
  for (size_t u = 0; u < scene->UnitCount(); ++u) {
    if (const CEqParamTrack* track = scene->Track(u, static_cast<size_t>(Control())))
      longest = std::max(longest, track->StepCount());
  }
  return static_cast<int32_t>(longest);
}

void CEqEnvList::RefreshSteps() {
  // The full rebuild, for when the cells may stand for other steps than before. Cells and
  // selection are let go while the old rows still exist, then the rows are made anew. The message
  // tells the parent, and the timer has the markers looked up once control is back in Handle.
  ReleaseCells();
  ClearSelection();
  if (Rows() > 0) RemoveRows(0, Rows());
  const int32_t rows = LongestTrack();
  if (rows > 0) InsertRows(0, rows);
  LMessage(CEqEnvList_Steps, this, Parent()).Send();
  m_timer.Start(0);
}

void CEqEnvList::RefreshStepsLight() {
  // Adjusts the row count at the bottom and reloads the cells, leaving the selection uncleared.
  // Going from 5 to 7 rows inserts 2 at row 5, even when the new step sits higher up: the reload
  // moves the contents to their places.
  const int32_t rows = LongestTrack();
  if (Rows() > rows) RemoveRows(rows, Rows() - rows);
  if (Rows() < rows) InsertRows(Rows(), rows - Rows());
  UpdateAllCells();
  LMessage(CEqEnvList_Steps, this, Parent()).Send();
  m_timer.Start(0);
}

CEqStep* CEqEnvList::StepAt(Cell cell) const {
  // A cell is {unit, step row}. Negative values are refused before the casts, which would turn -1
  // into a huge index. Callers have to expect null for any row past the end of a unit's track.
  if (!Showing() || cell[0] < 0 || cell[1] < 0) return nullptr;
  return Set().GetStep(static_cast<size_t>(Scene()), static_cast<size_t>(cell[0]), static_cast<size_t>(Control()),
                       static_cast<size_t>(cell[1]));
}

int32_t CEqEnvList::CurrentStep(size_t unit) const noexcept {
  return unit < m_current.size() ? m_current[unit] : -1;
}

size_t CEqEnvList::UpdateMarkers() {
  if (!m_runner || Control() < 0) return 0;
  // Preset to -1, so a unit for which the runner gives no position shows no marker.
  std::vector<int32_t> positions(m_current.size(), -1);
  m_runner->StepPositions(static_cast<size_t>(Control()), positions);
  size_t redrawn = 0;
  for (size_t u = 0; u < m_current.size(); ++u) {
    if (positions[u] == m_current[u]) continue;
    const int32_t old_row = m_current[u];
    // Stored before the cells are updated, because LoadCell asks CurrentStep whether to show the
    // marker.
    m_current[u] = positions[u];
    const auto column = static_cast<int32_t>(u);
    // Moving from step 2 to 3 redraws both rows and counts 2; starting at step 0 from -1 redraws
    // one. Rows outside the grid are skipped.
    for (const int32_t row : {old_row, positions[u]}) {
      if (row < 0 || row >= Rows()) continue;
      UpdateCell({column, row});
      ++redrawn;
    }
  }
  return redrawn;
}

// ---- Edits

void CEqEnvList::FixDelay(Cell cell, double seconds) {
  const CEqStep* edited = StepAt(cell);
  if (!edited) return;
  // Taken as a copy before anything is written, since the edited step can be among the targets.
  // Read later, it would already hold the new time and the difference would be lost.
  const double before = edited->Delay() * 0.1;
  SetEqDefaultStepDelay(seconds);
  const auto s = static_cast<size_t>(Scene());
  GangEdit(kFieldDelay, cell, GangMode(), [&](const SEqGangCell& target) {
    const CEqStep* step = Set().GetStep(s, static_cast<size_t>(target.column), static_cast<size_t>(target.control),
                                        static_cast<size_t>(target.row));
    // A ganged unit or control can have a shorter track, with no step at this row.
    if (!step) return;
    // Changing 2.0 s to 3.5 s moves a relative target from 0.5 s to 2.0 s. Changing 2.0 s to 0.5 s
    // would take one from 1.0 s to -0.5 s, so it stops at 0. Other targets take the entered time
    // itself.
    const double value = target.relative ? std::max(step->Delay() * 0.1 + (seconds - before), 0.0) : seconds;
    Set().SetStepDelay(Undo(), s, static_cast<size_t>(target.column), static_cast<size_t>(target.control),
                       static_cast<size_t>(target.row), value);
  });
}

void CEqEnvList::FixFade(Cell cell, double seconds) {
  const CEqStep* edited = StepAt(cell);
  if (!edited) return;
  // As in FixDelay the old fade is copied first, so relative targets are shifted by the change and
  // the others take the entered fade.
  const double before = edited->Fade() * 0.1;
  SetEqDefaultStepFade(seconds);
  const auto s = static_cast<size_t>(Scene());
  GangEdit(kFieldFade, cell, GangMode(), [&](const SEqGangCell& target) {
    const CEqStep* step = Set().GetStep(s, static_cast<size_t>(target.column), static_cast<size_t>(target.control),
                                        static_cast<size_t>(target.row));
    if (!step) return;
    const double value = target.relative ? std::max(step->Fade() * 0.1 + (seconds - before), 0.0) : seconds;
    Set().SetStepFade(Undo(), s, static_cast<size_t>(target.column), static_cast<size_t>(target.control),
                      static_cast<size_t>(target.row), value);
  });
}

void CEqEnvList::FixLevel(Cell cell, double entry) {
  const CEqStep* edited = StepAt(cell);
  if (!edited) return;
  const uint32_t channels = ChannelCount();
  const uint32_t level = EqLevelFromEntry(entry, m_unit, channels);
  // Signed and wider than a level, so lowering 150 to 100 gives -50 and does not wrap.
  const int64_t delta = int64_t{level} - edited->Level();
  const auto s = static_cast<size_t>(Scene());
  GangEdit(kFieldLevel, cell, m_relative_levels ? 0 : 4, [&](const SEqGangCell& target) {
    const auto u = static_cast<size_t>(target.column);
    const auto k = static_cast<size_t>(target.control);
    const CEqStep* step = Set().GetStep(s, u, k, static_cast<size_t>(target.row));
    if (!step) return;
    // A relative change starts from the target's own level and uses the channel count of the
    // target's control, which may differ from the edited one.
    const uint32_t value = target.relative ? EqRelativeLevel(step->Level(), delta, Set().ChannelMap().Entry(k).count) : level;
    Set().SetStepLevel(Undo(), s, u, k, static_cast<size_t>(target.row), static_cast<uint16_t>(value));
    // The runner gets the same value as the step, for each target and not just the edited cell.
    if (m_runner) m_runner->SetValue(u, k, value);
  });
}

void CEqEnvList::PreviewLevel(Cell cell) {
  if (const CEqStep* step = StepAt(cell); step && m_runner)
    m_runner->SetValue(static_cast<size_t>(cell[0]), static_cast<size_t>(Control()), step->Level());
}

void CEqEnvList::SelectionChanged(const CLRegion& changed, const CLRegion& previous) {
  CEqScnDList::SelectionChanged(changed, previous);
  // Clearing and adding below can bring the selection back into this method; the flag makes such
  // calls return after the base has done its part.
  if (m_pruning) return;
  std::vector<Cell> empty;
  for (const Cell& cell : SelectedCells()) {
    // Cells without a step are collected for removal. Those with one are previewed if they were
    // not selected before, so extending a selection does not send the old levels again.
    if (!StepAt(cell)) empty.push_back(cell);
    else if (!previous.Contains({cell[0], cell[1]})) PreviewLevel(cell);
  }
  if (empty.empty()) return;
  m_pruning = true;
  // Copied before clearing. Selecting rows 0 to 4 of a unit with 3 steps ends with rows 0 to 2
  // selected.
  const std::vector<Cell> keep = SelectedCells();
  ClearSelection();
  for (const Cell& cell : keep) {
    if (std::find(empty.begin(), empty.end(), cell) == empty.end()) AddToSelection({cell[0], cell[1]});
  }
  m_pruning = false;
}

// ---- Clipboard

bool CEqEnvList::Copy() {
  std::vector<SEqStepClip> cells;
  for (const Cell& cell : SelectedCells()) {
    if (const CEqStep* step = StepAt(cell))
      cells.push_back({static_cast<uint16_t>(cell[0]), static_cast<uint16_t>(cell[1]), step->Value()});
  }
  LScrap* clipboard = LScrap::Current();
  if (cells.empty() || !clipboard) return false;
  const SEqStepClipBytes bytes = WriteStepClip(cells, ChannelCount());
  if (bytes.positions.empty()) return false;
  LHandle<LScrapData> scrap(new LScrapData(kEqStepPosItem));
  // Positions and steps go in as two items, and Paste needs both to rebuild the cells.
  if (!AddScrapItem(*scrap, kEqStepPosItem, 0, bytes.positions, 0) || !AddScrapItem(*scrap, kEqStepItem, 0, bytes.steps, 0))
    return false;
  // Put comes last, so a copy that fails earlier leaves the clipboard as it was.
  clipboard->Put(LHandle<LScrapProvider>(scrap.Get()));
  return true;
}

void CEqEnvList::Cut() {
  // Deletes after a successful copy alone, so steps that did not reach the clipboard stay.
  if (Copy()) DeleteSelected();
}

void CEqEnvList::DeleteSelected() {
  const std::vector<Cell> cells = SelectedCells();
  if (cells.empty() || !Showing()) return;
  const auto s = static_cast<size_t>(Scene());
  const auto k = static_cast<size_t>(Control());
  // The cells were copied above. The selection goes first, because each deletion is reported back
  // through OnSceneSet and can change the rows it refers to.
  ClearSelection();
  // Holds the deletions of all columns together as one undo action.
  CUndoStrmGroup group(Undo(), Action(kActDelete).View());
  for (int32_t column = 0; column < Columns(); ++column) {
    // Bottom up, so the rows still to go keep their indices.
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
      if ((*cell)[0] == column && StepAt(*cell))
        Set().DeleteStep(Undo(), s, static_cast<size_t>(column), k, static_cast<size_t>((*cell)[1]));
    }
  }
}

size_t CEqEnvList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!clipboard) return 0;
  const auto positions = clipboard->Read(kEqStepPosItem, 0);
  const auto steps = clipboard->Read(kEqStepItem, 0);
  if (!positions || !steps) return 0;
  return PasteItems(*positions, *steps);
}

size_t CEqEnvList::PasteItems(std::span<const uint8_t> positions, std::span<const uint8_t> steps) {
  if (!Showing()) return 0;
  const auto cells = ReadStepClip(positions, steps, ChannelCount());
  if (!cells || cells->empty()) return 0;
  // Becomes the top left corner of the box around the selection: cells {2, 5} and {4, 1} give {2,
  // 1}, which need not be selected itself. It stays empty without a selection, and PlaceStepClip
  // is told so.
  std::optional<std::array<int32_t, 2>> origin;
  for (const Cell& cell : SelectedCells()) {
    if (!origin) origin = cell;
    (*origin)[0] = std::min((*origin)[0], cell[0]);
    (*origin)[1] = std::min((*origin)[1], cell[1]);
  }
  const std::vector<SEqStepClip> placed = PlaceStepClip(*cells, origin);
  const auto s = static_cast<size_t>(Scene());
  const auto k = static_cast<size_t>(Control());
  // Cleared after the origin was taken from it and before the steps are written, which can change
  // the rows.
  ClearSelection();
  std::vector<Cell> written;
  {
    CUndoStrmGroup group(Undo(), Action(kActPaste).View());
    for (const SEqStepClip& cell : placed) {
      // Steps that would land right of the last instrument are dropped, and the others are still
      // pasted.
      if (cell.column >= Set().InstrumentCount()) continue;
      // Receives the row the step really went to; that one and not the requested row is selected
      // afterwards.
      size_t used = 0;
      if (Set().SetStep(Undo(), s, cell.column, k, cell.row, cell.step, &used))
        written.push_back({cell.column, static_cast<int32_t>(used)});
    }
  }
  // Selecting waits until all steps are written, when the grid has had its new rows inserted, and
  // until the undo group is closed.
  for (const Cell& cell : written) {
    if (cell[1] < Rows()) AddToSelection({cell[0], cell[1]});
  }
  return written.size();
}

// ---- Menus and messages

void CEqEnvList::ReadyMenus(LMenuBar& bar) {
  if (!SelectedCells().empty()) {
    bar.EnableCommand(LStdCmd_Cut);
    bar.EnableCommand(LStdCmd_Copy);
    bar.EnableCommand(LStdCmd_Delete);
  }
  if (LScrap::Current() && LScrap::Current()->HasType(kEqStepItem)) bar.EnableCommand(LStdCmd_Paste);
}

bool CEqEnvList::DoCommand(const LMenuItem& item) {
  const bool selection = !SelectedCells().empty();
  // Copy, Cut and Delete count as handled whenever something is selected, whatever Copy returns.
  // Paste counts as handled if it wrote at least one step.
  if (item.HasCommand(LStdCmd_Copy) && selection) return Copy(), true;
  if (item.HasCommand(LStdCmd_Cut) && selection) return Cut(), true;
  if (item.HasCommand(LStdCmd_Delete) && selection) return DeleteSelected(), true;
  if (item.HasCommand(LStdCmd_Paste)) return Paste() > 0;
  return false;
}

bool CEqEnvList::OnCellMessage(const LMessage& in) {
  CLPoint position{-1, -1};
  CCellFrame* frame = FindCellOf(in.Origin(), &position);
  if (!frame) return false;
  // The cast relies on CreateCell, which makes cells of this one type.
  auto& cell = static_cast<CEqEnvCell&>(*frame);
  const Cell at{position.x, position.y};
  // Entering a level field sends its present level to the runner before anything is typed.
  if (in.Is(LPane_Focus) && in.Origin() == &cell.Level()) {
    PreviewLevel(at);
    return false;  // the list still moves its focus cell
  }
  if (!in.Is(CNumVol_Fix)) return false;
  if (in.Origin() == &cell.Delay()) FixDelay(at, cell.Delay().GetValue());
  else if (in.Origin() == &cell.Fade()) FixFade(at, cell.Fade().GetValue());
  else if (in.Origin() == &cell.Level()) FixLevel(at, cell.Level().GetValue());
  else return false;
  return true;
}

LMessage CEqEnvList::Handle(const LMessage& in) {
  // Messages about a handler or pane being destroyed go straight to the base, so no cell is
  // searched for on their behalf.
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CEqScnDList::Handle(in);
  if (in.Is(LTimer_Expire) && in.Origin() == &m_timer) {
    UpdateMarkers();
    return LMessage::Empty();
  }
  // A false result lets the message go on to the base, which is how a focus message can both
  // preview a level and move the focus cell.
  if ((in.Is(CNumVol_Fix) || in.Is(LPane_Focus)) && OnCellMessage(in)) return LMessage::Empty();
  return CEqScnDList::Handle(in);
}

std::unique_ptr<CCellFrame> CEqEnvList::CreateCell() { return std::make_unique<CEqEnvCell>(this); }

bool CEqEnvList::LoadCell(CCellFrame& frame, CLPoint position) {
  const CEqStep* step = StepAt({position.x, position.y});
  auto& cell = static_cast<CEqEnvCell&>(frame);
  // The unit's track ends above this row, so there is nothing to load.
  if (!step) return false;
  const bool wide = ChannelCount() >= 2;
  CNumVol& level = cell.Level();
  // A one-channel control has 256 levels and no fine part, so the coarse and fine unit uses the
  // plain 0 to 255 range here.
  if (!wide) {
    level.SetStyle(0);
    level.SetRange(0.0f, m_unit == EqLevelUnit::kPercent ? 100.0f : 255.0f, 1.0f);
  } else if (m_unit == EqLevelUnit::kPercent) {
    level.SetStyle(2);
    level.SetRange(0.0f, 100.0f, 0.1f);
  } else if (m_unit == EqLevelUnit::kCoarseFine) {
    level.SetStyle(1);
    level.SetRange(0.0f, 256.0f, 0.1f);
  } else {
    level.SetStyle(0);
    level.SetRange(0.0f, 65535.0f, 1.0f);
  }
  level.SetValue(static_cast<float>(EqLevelShown(step->Level(), m_unit, ChannelCount())));
  cell.Delay().SetValue(static_cast<float>(step->Delay() * 0.1));
  cell.Fade().SetValue(static_cast<float>(step->Fade() * 0.1));
  // Set on every load, shown or hidden, since a cell can be reloaded after the marker has moved
  // on.
  EqShowPane(cell.Marker(), CurrentStep(static_cast<size_t>(position.x)) == position.y);
  return true;
}

void CEqEnvList::ApplyCellLook(CCellFrame& frame, CLPoint, bool selected) {
  static_cast<CEqEnvCell&>(frame).SetHighlight(EqCellHighlight(*this, selected));
}

void CEqEnvList::StateChanged(LPaneState state) {
  CEqScnDList::StateChanged(state);
  // Focus decides between highlights 1 and 2, which concern selected cells alone, so the others
  // are left as they are.
  if (state == LPaneState::kFocus || state == LPaneState::kUnfocus) {
    for (const Cell& cell : SelectedCells()) UpdateCell({cell[0], cell[1]});
  }
}

void CEqEnvList::OnRunner(void* context) {
  auto* self = static_cast<CEqEnvList*>(context);
  // Starts the timer and does no drawing inside the runner's callback; Handle updates the markers
  // when it expires.
  self->m_timer.Start(0);
}

void CEqEnvList::OnSceneSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d) {
  // For step codes a is the scene, b the unit, c the control and d the row. For an instrument
  // added or removed b is its column.
  auto* self = static_cast<CEqEnvList*>(context);
  switch (code) {
    case kEqInstrumentAdded:
      self->ReleaseCells();
      self->InsertColumns(b, 1);
      // The array grows at the same place as the columns, with no current step for the new unit.
      // The clamp keeps the insertion point valid if b lies outside.
      self->m_current.insert(self->m_current.begin() + std::clamp<int32_t>(b, 0, static_cast<int32_t>(self->m_current.size())), -1);
      self->RefreshSteps();
      break;
    case kEqInstrumentRemoved:
      self->ReleaseCells();
      if (b >= 0 && b < self->Columns()) self->RemoveColumns(b, 1);
      // Closes the gap, so the units to the right keep their current step under their new index.
      if (b >= 0 && static_cast<size_t>(b) < self->m_current.size()) self->m_current.erase(self->m_current.begin() + b);
      self->RefreshSteps();
      break;
    case kEqInstrumentsReordered:
      // The stored positions still follow the old order; the timer has them fetched again for the
      // new one.
      self->m_timer.Start(0);
      self->RefreshAll();
      break;
    case kEqSceneRemoved:
    case kEqSceneInserted:
      // The same scene index can now mean another scene, so the rows are rebuilt although Scene()
      // has not changed.
      self->RefreshSteps();
      break;
    case kEqStepAdded:
    case kEqStepRemoved:
    case kEqStepChanged:
      if (a != self->Scene() || c != self->Control()) break;
      // A changed step touches one cell. An added or removed one shifts the steps after it, so the
      // row count and all cells are brought up to date.
      if (code == kEqStepChanged) {
        self->UpdateCell({b, d});
      } else {
        self->RefreshStepsLight();
        // After the refresh, when the row of the new step exists.
        if (code == kEqStepAdded) self->ScrollIntoView({b, d});
      }
      break;
    default:
      break;
  }
}

// ---- Step numbers

CEqEnvHeadList::CEqEnvHeadList(LHandler* owner, LPane* parent)
    : CCellListPane(owner, parent, LListSelTracker::kModeNone, false, false) {
  SetBackColor(LColorSpec::FromIndex(1));
  InsertColumns(0, 1);
  PrototypeCell();
}

CEqEnvHeadList::~CEqEnvHeadList() = default;

void CEqEnvHeadList::SetRowCount(int32_t rows) {
  rows = std::max(rows, 0);
  // Rows hold nothing but their number, which comes from their position, so it does not matter
  // which ones go. Cutting 5 rows to 3 removes the top two, and the reload numbers the rest 1 to
  // 3.
  if (Rows() > rows) RemoveRows(0, Rows() - rows);
  if (Rows() < rows) InsertRows(0, rows - Rows());
  UpdateAllCells();
}

void CEqEnvHeadList::SetGeometry(int32_t row_height, const EqEnvColumns& columns) {
  // The new columns are stored before the prototype is laid out again and the old cells released,
  // so cells created later are built with them.
  m_columns = columns;
  if (auto* prototype = dynamic_cast<CEqEnvHeadCell*>(PrototypeCell())) prototype->Relayout();
  ReleaseCells();
  const int32_t width = Frame().right - Frame().left;
  // A width or row height that is not above 0 keeps the present one, as before the first layout.
  SetCellSize(width > 0 ? width : CellWidth(), row_height > 0 ? row_height : CellHeight());
  UpdateAllCells();
}

std::unique_ptr<CCellFrame> CEqEnvHeadList::CreateCell() { return std::make_unique<CEqEnvHeadCell>(this, m_columns); }

bool CEqEnvHeadList::LoadCell(CCellFrame& frame, CLPoint position) {
  static_cast<CEqEnvHeadCell&>(frame).Number().SetText(FormatLong(position.y + 1).View());
  return true;
}

int32_t CEqEnvHeadList::CellSizePolicy(int32_t&, int32_t&) { return 1; }  // as wide as the list

void CEqEnvHeadList::FrameChanged(const CLRect& old_frame) {
  CCellListPane::FrameChanged(old_frame);
  EqFitCellWidth(*this);
}

// Tells which time field of the focused step has the focus: 1 for delay, 2 for fade, 0 for
// neither. `step` is set along with a nonzero result and otherwise left alone.
int32_t CEqEnvList::FocusedTimeField(Cell& step) {
  CLPoint focus;
  if (!Showing() || !GetFocusCell(focus) || !StepAt({focus.x, focus.y})) return 0;
  const CellRef ref(*this, focus, true);
  auto* cell = dynamic_cast<CEqEnvCell*>(ref.Frame());
  if (!cell || !ref.IsLive()) return 0;
  // Down the cell's chain of focused children; a field may hold panes of its own.
  for (LPane* pane = cell->FocusedChild(); pane;) {
    // The focus can sit on a pane inside the field, so each pane on the way down is compared. The
    // walk ends at a pane that is no frame or has no focused child.
    const int32_t field = pane == &cell->Delay() ? 1 : pane == &cell->Fade() ? 2 : 0;
    if (field != 0) {
      step = {focus.x, focus.y};
      return field;
    }
    auto* frame = dynamic_cast<LFrame*>(pane);
    pane = frame ? frame->FocusedChild() : nullptr;
  }
  return 0;
}
