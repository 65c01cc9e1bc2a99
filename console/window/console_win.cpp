/*
 * Builds the console window and ties its panes to the engine objects that mix the output. The
 * state record and the scene set are the shared ground: methods write fields there, and two
 * listeners answer by showing panes, laying out again or reloading channel times. A chosen scene
 * goes through SelectScene into a bank and a fader group, and LoadSceneIntoBank starts the fade.
 * The driver calls Compute on the worker, which leaves the sent levels for MeterTick under the
 * host lock. Messages enter at Handle, which offers them to the undo queue, the selection sets,
 * the menus and the controls in turn; the base class takes what is left.
 */
#include "console/window/console_win.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "console/persist/console_prefs.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/undo_strm.h"
#include "ui/buttons/mark_colors.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"

namespace {

constexpr char kTextsName[] = "CSLWIN";
constexpr char kControlLayout[] = "CSLCTLFRM";
constexpr char kMasterLayout[] = "CSLMASTER";
constexpr char kMenuBarName[] = "CONSOLE";
constexpr char kColorMenuName[] = "CSLCOLOR";

// Indexes into the "CSLWIN" string list, so they must change together with that resource.
constexpr uint32_t kBypassTitle = 1;
constexpr uint32_t kInputTitle = 2;
constexpr uint32_t kMasterTitle = 3;
constexpr uint32_t kBothGroupsTitle = 4;
constexpr uint32_t kStoreLevelsStep = 20;

constexpr char kRelativeTitle[] = "+";
constexpr char kAbsoluteTitle[] = "=";

LStrListResRef OpenList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(name, nullptr, type);
  return list;
}

// Fader group `group` as a level frame: start code 0, slot k + 1 the level
// of channel k.
void GroupFrame(const CCslState& state, uint32_t group, CDmxFrame& frame) {
  frame.SetLength(kConsoleChannels + 1);
  frame.SetStartCode(0);
  for (uint32_t k = 0; k < kConsoleChannels; ++k) frame[k + 1] = state.GetGroupLevel(group, k);
}

// A scene's levels as a frame of 513 (zeros past what it holds).
void SceneLevels(const CSceneSet& scenes, uint32_t index, CDmxFrame& frame) {
  frame.SetLength(kSceneTurnSize);
  std::fill(frame.Data().begin(), frame.Data().begin() + kSceneTurnSize, uint8_t{0});
  CSceneHandle scene;
  scene.Reference(scenes.Scene(index));
  scene.GetLevels(frame.Data().data(), kSceneTurnSize);
  frame.SetStartCode(0);
}

// `menu` or the first of its submenus (at any depth) named `name`.
LMenu* FindMenuNamed(LMenu* menu, std::string_view name) {
  // The null test also ends the recursion below, since an item without a submenu passes null.
  if (!menu || menu->Name().View() == name) return menu;
  for (uint32_t k = 0; k < menu->Items().Count(); ++k) {
    if (LMenu* found = FindMenuNamed(menu->ItemAt(k)->Submenu(), name)) return found;
  }
  return nullptr;
}

}  // namespace

// Members are made in the order the class declares them, not in the order of this list. The output
// computation is bound to the fader before the fader exists, so its constructor may keep the
// reference but not use it. SelectionSetRecord runs while the suite is being made and needs the
// scene set finished by then.
CConsoleWin::CConsoleWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CCslDriver* driver)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(kMenuBarName)), &SavedPlace()),
      m_host(host),
      m_notifier(this, host),
      m_undo(kUndoBytes),
      m_driver(driver),
      m_banks(host, &m_state),
      m_cache(host, &m_scenes),
      m_output(this, host, m_state, m_banks, m_fader, m_cache, &m_notifier),
      m_fader(&m_output, host),
      m_suite(this, {this, &ChannelInfo}, SelectionSetRecord()),
      m_context{&m_state, &m_scenes, &m_banks, &m_fader, &m_cache, &m_output, host, CAppSettings::Instance(),
                &LastUsed()},
      m_control_frame(this, OpenList(kControlLayout, kResTypeLayout), true),
      m_bypass(&m_control_frame),
      m_input_button(&m_control_frame),
      m_relative_button(&m_control_frame),
      m_both_groups(&m_control_frame),
      m_master_frame(this, OpenList(kMasterLayout, kResTypeLayout), true),
      m_master_slider(&m_master_frame),
      m_master_label(&m_master_frame, &m_master_frame),
      m_cross_frame(this, &m_context, static_cast<int32_t>(CCslOutput::kUnity)),
      m_scene_frame(this, &m_context),
      m_command_input(this, this),
      m_channel_area(this, this, LScrollFrame::kHorizontalBar, true),
      m_header(&m_channel_area, &m_context),
      m_list(&m_channel_area, &m_context),
      m_divider(&m_channel_area, m_list),
      m_meter_timer(this) {
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  m_bypass.SetTitle(m_texts.GetString(kBypassTitle).View());
  m_input_button.SetTitle(m_texts.GetString(kInputTitle).View());
  m_master_label.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_master_label.SetText(m_texts.GetString(kMasterTitle).View());
  m_both_groups.SetTitle(m_texts.GetString(kBothGroupsTitle).View());
  m_relative_button.SetTitle(m_list.Relative() ? kRelativeTitle : kAbsoluteTitle);
  m_master_slider.SetRange(0, static_cast<int32_t>(CCslOutput::kUnity));
  m_master_slider.SetValue(static_cast<int32_t>(CCslOutput::kUnity));
  m_master_frame.ChangeState(LPaneState::kHide);
  m_command_input.ChangeState(LPaneState::kHide);
  m_channel_area.SetSideHeader(&m_header);
  m_channel_area.SetContent(&m_list);
  m_divider.SetOrientation(CListDivider::kRows);
  m_list.SetLastUsed(&LastUsed());
  m_list.OnLayoutChange();
  // The listeners are not attached yet, so fields set here reach no one; the three calls after it
  // bring the panes, the both-groups check and the fader times in line by hand.
  ApplyLastSettings();
  ShowSceneFrames();
  SyncExtraCheck();
  ApplyFadeTimes();
  m_state.AddListener(this, &OnStateRecordChange);
  m_scenes.AddListener(this, &OnSceneSetChange);
  // Making the selection sets' record is no change of the scenes.
  m_scenes.SetModified(false);

  SetLayout(OpenList(kTextsName, kResTypeLayout), LLayoutMode::kLive);
  // Needs the live layout set just before; without it SizeForColumns answers an empty rectangle.
  const CLRect size = SizeForColumns(kStartColumns);
  PlaceWindow({kDefaultPlace.left, kDefaultPlace.top, kDefaultPlace.left + static_cast<int32_t>(size.Width()),
               kDefaultPlace.top + static_cast<int32_t>(size.Height())});
  // The window opened wide enough for 12 columns, but m_layout_columns is still 1, so its minimum
  // width is that of one column. This first call also records the height that later calls compare
  // with.
  FitRelayout();
  // The worker may call Compute from here on, so the callback is set after the members, the
  // settings and the layout are in place.
  if (m_driver) m_driver->SetCallback(this, &Compute);
  SetUpDocSteps();
  FollowMeterView();
  if (CWindowMenuBar* bar = Window() ? Window()->MenuBar() : nullptr) {
    for (LMenu* menu : bar->OwnMenus()) {
      if (LMenu* colors = FindMenuNamed(menu, kColorMenuName)) SetMarkColorMenuIcons(*colors);
    }
  }
}

CConsoleWin::~CConsoleWin() {
  // The engine must not call into the window once it starts going.
  if (m_driver) m_driver->SetCallback(nullptr, nullptr);
  m_meter_timer.Stop();
  m_fader.Stop();
  m_scenes.RemoveListener(this, &OnSceneSetChange);
  m_state.RemoveListener(this, &OnStateRecordChange);
  // Cancelled after the callback is off, because the output computation that Compute runs is what
  // posts this event.
  m_notifier.Cancel();
}


// The window borrows the driver and uses it again in its destructor, so whoever holds the parts
// must destroy the window before the driver.
bool CConsoleWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CCslDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CConsoleWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

void CConsoleWin::Compute(void* context, CDmxFrame& frame) {
  auto* window = static_cast<CConsoleWin*>(context);
  window->m_output.ComputeOutput(frame);
  // Slot 0 is the start code: a frame of length 101 carries 100 channels. The test keeps a length
  // of 0 from wrapping round in the subtraction. Channels past the frame's end keep the level
  // noted before.
  const uint32_t sent = frame.Length() > 1 ? std::min(frame.Length() - 1, kConsoleChannels) : 0;
  for (uint32_t k = 0; k < sent; ++k) window->m_sent_levels[k] = frame[k + 1];
}

void CConsoleWin::MeterTick() {
  std::array<uint8_t, kConsoleChannels> levels;
  {
    // The lock is held just for the copy, so the worker does not wait while the cells redraw.
    LHostLock lock(*m_host);
    levels = m_sent_levels;
  }
  m_list.UpdateMeters(levels);
  m_meter_timer.Start(kMeterPeriodMs);
}

void CConsoleWin::FollowMeterView() {
  const bool shown = m_state.Root() && m_state.Root()->GetU8(kCslShowMeters) != 0;
  if (!shown) {
    m_meter_timer.Stop();
  } else if (m_meter_timer.IsStopped()) {
    // Reached only with the timer stopped, so repeated calls don't push back a tick that is
    // already due.
    m_meter_timer.Start(kMeterPeriodMs);
  }
}

LRec* CConsoleWin::SelectionSetRecord() {
  LRec* root = m_scenes.Root();
  if (!root) return nullptr;
  // This write counts as a change of the scene set, which is why the constructor clears the
  // modified mark afterwards.
  if (!root->GetNested(kCsnSels)) LRecRef(root).SetNested(nullptr, kCsnSels, LRec::Create(&SelSetListSchema()));
  return root->GetNested(kCsnSels);
}

// A non-null `color` selects colours, a null one names. A get searches upwards from `index` and
// moves `index` to the channel it finds: with names on channels 3 and 9, a call with index 5
// answers true with index 9. To go on, the caller has to pass the found index plus one. Any other
// mode is a set.
bool CConsoleWin::ChannelInfo(void* context, int32_t mode, uint32_t& index, LStr& name, uint8_t* color) {
  CSceneSet& scenes = static_cast<CConsoleWin*>(context)->m_scenes;
  if (mode == kSelInfoGet) {
    for (uint32_t k = index; k < kSceneChannels; ++k) {
      if (color ? scenes.GetChanColor(k) != 0 : !scenes.GetChanName(k).IsEmpty()) {
        index = k;
        if (color) {
          *color = scenes.GetChanColor(k);
        } else {
          name = scenes.GetChanName(k);
        }
        return true;
      }
    }
    return false;
  }
  if (color) {
    // Colour 0 clears the colours of the whole scene set, not just the one at `index`; an empty
    // name below does the same for names.
    if (*color == 0) {
      scenes.ClearChanColors();
    } else {
      scenes.SetChanColor(nullptr, index, *color);
    }
  } else if (name.IsEmpty()) {
    scenes.ClearChanNames();
  } else {
    scenes.SetChanName(nullptr, index, name.View());
  }
  return true;
}

void CConsoleWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  m_suite.SetTitlePrefix(display_name);
  m_scene_frame.List().SetCueTarget(key_name, static_cast<int32_t>(suffix));
}

void CConsoleWin::StateChanged(LPaneState state) {
  CModuleWin::StateChanged(state);
  if (state == LPaneState::kActivate) m_suite.ShowIfVisible();
  if (state == LPaneState::kDeactivate) m_suite.HideUnlessOwnerFront();
}

void CConsoleWin::RunOp(std::string_view text) {
  const LRec* root = m_state.Root();
  if (!root || root->GetU8(kCslSceneDisplay) != 1) return;
  // A number match wins over names: `found` is then no longer negative and the loop below does not
  // run. The same test stops the loop at the first of several scenes with equal names.
  int32_t found = m_scene_frame.Flags().numbers ? m_scenes.FindByNumber(text) : -1;
  for (uint32_t n = 0; found < 0 && n < m_scenes.Count(); ++n) {
    if (m_scenes.Scene(n)->GetString(kScnName).View() == text) found = static_cast<int32_t>(n);
  }
  if (found >= 0) SelectScene(found);
}

void CConsoleWin::LoadSceneIntoBank(uint32_t bank, bool back_time, const CDmxFrame* frame) {
  {
    // One lock spans the positions, the stop, the times and the start, so the worker can't compute
    // a frame from the old fade mixed with the new one.
    LHostLock lock(*m_host);
    if (m_state.Root() && m_state.Root()->GetU8(kCslSingleView) != 0) SetPositions(0, 0);
    // The variant without its own locking, as the host lock is already held here.
    m_fader.StopUnlocked();
    if (back_time) {
      m_fader.SetUpFade(m_back_time);
      m_fader.SetDownFade(m_back_time);
      m_fader.SetUpDelay(0.0f);
      m_fader.SetDownDelay(0.0f);
      // A null scene stands for no per-channel times, so times loaded for an earlier fade do not
      // slow the way back.
      m_fader.LoadChannelTimes(nullptr, false);
    } else {
      ApplyFadeTimes();
    }
    m_output.StartCrossfade(bank, frame);
  }
  // The display is brought up to date after the lock is released; the sliders read back the
  // positions the output computation now holds.
  ShowPositions();
  m_cross_frame.RefreshDisplay();
  LRecRef(m_state.Root()).SetU8(nullptr, kCslSceneFading, 1);
}

void CConsoleWin::ApplyFadeTimes() {
  const LRec* root = m_state.Root();
  const SConsoleFadeTimes times = FadeTimes();
  const SSceneViewFlags& flags = m_scene_frame.Flags();
  // With one fade time, the up fade serves both directions: edits of up 4 s and down 6 s give 4 s
  // both ways, and the delays count as 0.
  if (flags.single_fade) {
    m_fader.SetUpDelay(0.0f);
    m_fader.SetDownDelay(0.0f);
    m_fader.SetUpFade(times.up_fade);
    m_fader.SetDownFade(times.up_fade);
  } else {
    m_fader.SetUpDelay(times.up_delay);
    m_fader.SetUpFade(times.up_fade);
    m_fader.SetDownDelay(times.down_delay);
    m_fader.SetDownFade(times.down_fade);
  }
  const bool use_wait = root && root->GetU8(kCslUseWait) == 1;
  // The wait needs both the scene view's flag and the state field; with either off the fader gets
  // 0, whatever the edit shows.
  m_fader.SetWaitTime(flags.wait_and_link && use_wait ? times.wait : 0.0f);
  const uint8_t separate = root ? root->GetU8(kCslSeparateFade) : 0;
  const int32_t selected = root ? root->GetI32(kCslSelectedScene) : -1;
  // Stays null when separate fades are off or no scene is selected. The load below still runs
  // then, so that times from an earlier scene don't linger. A value of 2 in the state field
  // selects the second way of loading.
  const LRec* scene = separate != 0 && selected >= 0 ? m_scenes.Scene(static_cast<uint32_t>(selected)) : nullptr;
  m_fader.LoadChannelTimes(scene, separate == 2);
}

void CConsoleWin::StoreLevelsToScene(uint32_t scene) {
  if (scene >= m_scenes.Count()) return;
  CDmxFrame frame;
  // Taken from the group on show, so the crossfader's stand decides which group is stored. The
  // frame's length counts the start code slot as well as the channels.
  GroupFrame(m_state, VisibleGroup(), frame);
  CUndoStrmGroup step(this, m_texts.GetString(kStoreLevelsStep).View());
  m_scenes.SetLevels(this, scene, frame.Data().data(), frame.Length());
}

void CConsoleWin::SyncExtraCheck() {
  const LRec* root = m_state.Root();
  const bool shown = root && root->GetU8(kCslSceneDisplay) == 1 && root->GetU8(kCslSingleView) == 1;
  ShowPane(m_both_groups, shown);
  // Must come before the field is written, so that a hidden check leaves 0 in the state record.
  if (!shown) m_both_groups.SetChecked(false);
  if (root) LRecRef(m_state.Root()).SetU8(nullptr, kCslBothGroups, m_both_groups.IsChecked() ? 1 : 0);
}

void CConsoleWin::ReadSceneLevels(uint32_t index, CDmxFrame& frame) const { SceneLevels(m_scenes, index, frame); }

// `frame` must hold kConsoleChannels + 1 slots, since each channel is read without a look at the
// length; frames from ReadSceneLevels are filled with zeros up to their full size.
void CConsoleWin::SetGroupLevels(uint32_t group, const CDmxFrame& frame) {
  for (uint32_t k = 0; k < kConsoleChannels; ++k) m_state.SetGroupLevel(nullptr, group, k, frame[k + 1]);
}

void CConsoleWin::SelectScene(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_scenes.Count()) return;
  LRecRef state(m_state.Root());
  state.SetI32(nullptr, kCslSelectedScene, index);
  const bool single = m_state.Root()->GetU8(kCslSingleView) != 0;
  // The target is the side the crossfader stands away from, the opposite of VisibleGroup outside
  // single view. At 200 group 0 is visible and bank 1 is loaded; at 100 group 1 is visible and
  // bank 0 is loaded. It is read before the load, which may move the positions.
  const uint32_t bank = single ? 0 : (CrossfaderValue() > 127 ? 1 : 0);
  CDmxFrame frame;
  ReadSceneLevels(static_cast<uint32_t>(index), frame);
  LoadSceneIntoBank(bank, false, &frame);
  // The bank number doubles as the group number. Bank and group take the same frame, so the faders
  // show the levels the fade is heading for.
  SetGroupLevels(bank, frame);
  // The crossfader's scene is kept twice, here and in the state record; OnSceneSetChange resets
  // both together.
  m_xfade_scene = index;
  state.SetI32(nullptr, kCslXfadeScene, index);
  if (m_scene_frame.List().SelectedRow() != index) m_scene_frame.List().SelectSceneRow(index);
  if (single) m_list.SetShownGroup(0);
}

// Measures by running the live layout with another column count and then putting the old count
// back. The result is empty when there is no layout or the run fails, so callers must expect a
// height of 0.
CLRect CConsoleWin::SizeForColumns(int32_t columns) {
  LLayoutScript* const engine = LiveEngine();
  if (!engine) return {};
  const int32_t kept = m_layout_columns;
  m_layout_columns = std::max(columns, 1);
  SetEngineVars(*engine);
  const CLRect rect = engine->RunPref() ? engine->SelfRect() : CLRect{};
  m_layout_columns = kept;
  // The engine still holds the trial count; without this a later layout could use 12 columns where
  // the window keeps 1.
  SetEngineVars(*engine);
  return rect;
}

void CConsoleWin::FitRelayout() {
  const CLRect minimum = SizeForColumns(m_layout_columns);
  const auto height = static_cast<int32_t>(minimum.Height());
  // Shrinks only a window that stood exactly at its former minimum. With a former minimum of 400
  // and a new one of 360, a window 400 high goes to 360, while one dragged to 450 stays. On the
  // first call the former minimum is 0, so nothing shrinks.
  if (Window() && height > 0 && height < m_fitted_height && Frame().Height() == m_fitted_height) {
    const CLRect content = WindowContentRect();
    SetWindowContentRect({content.left, content.top, content.right, content.top + height});
  }
  Relayout();  // grows the window to its minimum
  // Stored last, because the test above needs the value from the previous call.
  m_fitted_height = height;
}

void CConsoleWin::PlaceCrossFrame() {
  const SSceneColumns columns = m_scene_frame.Columns();
  // The scene frame's coordinates become the crossfader frame's.
  const int32_t shift = m_scene_frame.Frame().left - m_cross_frame.Frame().left;
  std::array<int32_t, CrossFrame::kTimeEdits> positions{};
  // With the scene frame at left 10 and the crossfader frame at left 4, the shift is 6, and a
  // column at 100 puts its edit at 106. Both frames must have been laid out before, which is why
  // AfterEngine makes this call too.
  for (uint32_t k = 0; k < CrossFrame::kTimeEdits; ++k) positions[k] = columns.times[k].left + shift;
  const SSceneViewFlags& flags = m_scene_frame.Flags();
  const bool use_wait = m_state.Root() && m_state.Root()->GetU8(kCslUseWait) == 1;
  m_cross_frame.Place(positions, flags.single_fade, use_wait && flags.wait_and_link);
}

void CConsoleWin::SetMasterType(MasterType type) {
  m_master_type = type;
  m_output.SetMasterType(type);
  // The output gets the slider's value along with the type, so the two agree at once. A negative
  // value would turn into a huge level in the unsigned cast, hence the floor of 0.
  m_output.SetMaster(static_cast<uint32_t>(std::max(m_master_slider.GetIntValue(), 0)));
  if (ShowPane(m_master_frame, type != MasterType::kNone)) Relayout();
}

void CConsoleWin::SetCommandInputShown(bool shown) {
  m_command_input_shown = shown;
  if (ShowPane(m_command_input, shown)) FitRelayout();
}

void CConsoleWin::SetRelativeEdit(bool relative) {
  m_list.SetRelative(relative);
  m_relative_button.SetTitle(relative ? kRelativeTitle : kAbsoluteTitle);
}

void CConsoleWin::SetFadeTimes(const SConsoleFadeTimes& times) {
  m_cross_frame.SetTime(CrossFrame::kUpDelay, times.up_delay);
  m_cross_frame.SetTime(CrossFrame::kUpFade, times.up_fade);
  m_cross_frame.SetTime(CrossFrame::kDownDelay, times.down_delay);
  m_cross_frame.SetTime(CrossFrame::kDownFade, times.down_fade);
  m_cross_frame.SetTime(CrossFrame::kWait, times.wait);
  // Reads the times back from the edits through FadeTimes, so it has to follow all five writes.
  ApplyFadeTimes();
}

SConsoleFadeTimes CConsoleWin::FadeTimes() const noexcept {
  const CrossFrame& frame = m_cross_frame;
  // The values fill the struct by position and must keep the order of its fields.
  return {frame.Time(CrossFrame::kUpDelay), frame.Time(CrossFrame::kUpFade), frame.Time(CrossFrame::kDownDelay),
          frame.Time(CrossFrame::kDownFade), frame.Time(CrossFrame::kWait)};
}

int32_t CConsoleWin::CrossfaderValue() const {
  // The cast is there because SliderA is reached through a non-const frame; the slider is just
  // read.
  return const_cast<CrossFrame&>(m_cross_frame).SliderA().GetIntValue();
}

uint32_t CConsoleWin::VisibleGroup() const {
  const LRec* root = m_state.Root();
  const bool single = root && root->GetU8(kCslSingleView) != 0;
  // Group 1 shows up to 127 and group 0 from 128 on. A missing state record counts as single view
  // off.
  return !single && CrossfaderValue() < 128 ? 1 : 0;
}

void CConsoleWin::SetEngineVars(LLayoutScript& engine) {
  CModuleWin::SetEngineVars(engine);
  const LRec* root = m_state.Root();
  // Visibility is read from the panes themselves, so a pane must be shown or hidden before the
  // layout runs for it to count.
  engine.SetVar("visMaster", m_master_frame.IsVisible() ? 1 : 0);
  engine.SetVar("visCmdIn", m_command_input.IsVisible() ? 1 : 0);
  engine.SetVar("scene", root ? root->GetU8(kCslSceneDisplay) : 0);
  engine.SetVar("cols", m_layout_columns);
  engine.SetVar("cellw", m_list.CellWidth());
  engine.SetVar("hdrw", m_header.PrefWidth(0));
  LScrollBar* bar = m_channel_area.HorizontalBar();
  const int32_t bar_height = bar ? bar->PrefHeight(0) : 0;
  // One row of cells, the scroll bar and a border band above and below: cells of 60, a bar of 16
  // and a band of 2 give 80.
  engine.SetVar("areah", m_list.CellHeight() + bar_height + 2 * LScrollFrame::kBorderBand);
}

void CConsoleWin::AfterEngine(LLayoutScript& engine) {
  CModuleWin::AfterEngine(engine);
  // The column edges and the list's frame are final only once the layout has run, so the parts
  // that follow them are placed here.
  m_header.SetPositions(m_list.ColumnEdges());
  m_divider.SetFrame(m_list.Frame());
  if (m_scene_frame.IsVisible()) PlaceCrossFrame();
}

bool CConsoleWin::ShowPane(LPane& pane, bool shown) {
  if (pane.IsVisible() == shown) return false;
  pane.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
  return true;
}

void CConsoleWin::SetPositions(uint32_t a, uint32_t b) { m_output.SetXfadePositions(a, b, false); }

void CConsoleWin::ShowPositions() {
  m_cross_frame.SetSliders(static_cast<int32_t>(m_output.PositionA()), static_cast<int32_t>(m_output.PositionB()));
}

void CConsoleWin::ShowSceneFrames() {
  const bool shown = m_state.Root() && m_state.Root()->GetU8(kCslSceneDisplay) != 0;
  const bool changed = ShowPane(m_scene_frame, shown);
  // ShowPane stands first in the condition so that it runs even when the scene frame has already
  // changed; the other way round, the crossfader frame could keep its old state.
  if (ShowPane(m_cross_frame, shown) || changed) FitRelayout();
}

void CConsoleWin::OnStateRecordChange(void* context, LRecChange& change) {
  auto* window = static_cast<CConsoleWin*>(context);
  // Changes in nested records and changes of structure are ignored. SyncExtraCheck writes a field
  // of this same record and so may lead back here, but that field matches none of the branches,
  // which ends the loop.
  if (change.record != window->m_state.Root() || change.kind != LRecChangeKind::kValue) return;
  if (change.field == kCslSceneDisplay || change.field == kCslSingleView) {
    window->ShowSceneFrames();
    window->SyncExtraCheck();
    // ShowSceneFrames lays out only when a pane appeared or went; switching single view may change
    // just the both-groups check, so the layout runs here in any case.
    window->Relayout();
  } else if (change.field == kCslUseWait) {
    window->PlaceCrossFrame();
  } else if (change.field == kCslShowMeters) {
    window->FollowMeterView();
  }
}

void CConsoleWin::OnSceneSetChange(void* context, LRecChange& change) {
  auto* window = static_cast<CConsoleWin*>(context);
  const LRec* root = window->m_state.Root();
  if (!root || !change.record) return;
  if (change.record == window->m_scenes.Root()) {
    const bool list_changed = change.field == kCsnScenes || change.kind == LRecChangeKind::kMove;
    // Scenes added, removed or moved may shift the rows, and a kept index could then point at
    // another scene. It is dropped to -1 rather than adjusted.
    if (list_changed && change.kind != LRecChangeKind::kValue) {
      window->m_xfade_scene = -1;
      LRecRef(window->m_state.Root()).SetI32(nullptr, kCslXfadeScene, -1);
    }
    return;
  }
  // A per-channel time of the selected scene: the engine reads the scene's
  // channel times again while separate fades are shown.
  const uint8_t separate = root->GetU8(kCslSeparateFade);
  if (&change.record->Schema() != &SceneTimeSchema() || root->GetU8(kCslSceneDisplay) == 0 || separate == 0) {
    return;
  }
  const int32_t selected = root->GetI32(kCslSelectedScene);
  const LRec* scene = selected >= 0 ? window->m_scenes.Scene(static_cast<uint32_t>(selected)) : nullptr;
  // The parent test leaves out times that belong to other scenes, as the fader holds those of the
  // selected one.
  if (scene && change.record->Parent() == scene) window->m_fader.LoadChannelTimes(scene, separate == 2);
}

LMessage CConsoleWin::Handle(const LMessage& in) {
  // The crossfader's ticks reach the window on the worker: the output
  // computation has already noted them, and the engine notifier brings
  // them here on the main thread.
  if (in.Is(CPlomCrossFader_ChangeA)) return {};
  // The deferred relayout: the cells gained or lost rows.
  if (in.Is(LPane_Deferred) && in.Origin() == this) return FitRelayout(), LMessage();
  // The suite's own last word comes while it is being destroyed.
  if (in.Is(LHandler_Destructing)) return CModuleWin::Handle(in);
  if (m_undo.Handle(in)) return {};
  // Taken before the suite's own Handle below, since the window has to carry the chosen set over
  // to the channel list.
  if (in.Is(CPlomSelSetSuit_Select) && in.Origin() == &m_suite) {
    m_list.SelectChannels(m_suite.GetSelection());
    return {};
  }
  if (const LMessage answer = m_suite.Handle(in); answer.Is(CPlomSelSetSuit_Handled)) return {};
  if (in.Is(LTimer_Expire) && in.Origin() == &m_meter_timer) {
    MeterTick();
    return {};
  }
  if (in.Is(LMenuBar_Ready)) {
    // The window readies its own items first and then passes the message on, so the base class can
    // ready its items too.
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    // An item that DoCommand does not take falls through to the base class.
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin()); item && DoCommand(*item)) return {};
    return CModuleWin::Handle(in);
  }
  if (LMessage answer; HandleControl(in, answer)) return answer;
  return CModuleWin::Handle(in);
}
