// The Console window's reactions to its own panes and to its engine:
// sliders, buttons and checks, the command input, keys in the scene list,
// the scene list's choice, the channel list's selection, the divider, clicks
// elsewhere, and the engine notifier that turns the output computation's
// change flags into what the user sees and what follows a finished fade.
// Go and taking a scene into the crossfader live here too, since several of
// these messages run them.
// Main thread only; positions, banks and the crossfader engine take the
// engine lock (in the model classes or here).
#include <algorithm>
#include <string>

#include "console/commands/cmd_line.h"
#include "console/persist/console_prefs.h"
#include "console/window/console_win.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/panes/key_state.h"

namespace {

constexpr uint32_t kTakeInputStep = 12;  // undo step name in "CSLWIN"
constexpr uint8_t kReturnKey = 13;
constexpr uint8_t kEnterKey = 3;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kSpace = ' ';

// The command line's view of the console's channel list: channel c is
// column c - 1 of row 0 in its regions, as in the list's own channel sets.
class CListCmdTarget final : public CCslCmdTarget {
 public:
  CListCmdTarget(CPlomConsoleList& list, const CCslState& state) : m_list(list), m_state(state) {}

  uint32_t ChannelCount() const override { return m_state.ChannelCount(); }
  CLRegion SaveSelectionByChannel() const override { return m_list.SelectedChannelRegion(); }
  void RestoreSelectionByChannel(const CLRegion& region) override {
    m_list.SelectChannels(region);
    m_list.ScrollToSelection();
  }
  void ModifySelected(uint32_t group, uint8_t level, uint32_t mode, bool percent) override {
    m_list.ModifySelected(group, level, static_cast<LevelOperation>(mode), percent);
  }

 private:
  CPlomConsoleList& m_list;
  const CCslState& m_state;
};

}  // namespace

// ---- Go and scenes ---------------------------------------------------------------

void CConsoleWin::Go() {
  if (m_fader.IsRunning()) {
    m_fader.Pause();
  } else if (m_fader.IsPaused()) {
    m_fader.Resume();
  } else {
    LoadSceneIntoBank(CrossfaderValue() > 127 ? 1 : 0, false, nullptr);
  }
  m_cross_frame.RefreshDisplay();
}

void CConsoleWin::TakeSceneIntoCrossfader(int32_t index, bool from_list) {
  const LRec* root = m_state.Root();
  if (!root || !m_cross_frame.AutoLoadCheck().IsChecked()) return;
  if (index < 0 || static_cast<uint32_t>(index) >= m_scenes.Count()) return;
  LRecRef state(m_state.Root());
  const bool single = root->GetU8(kCslSingleView) != 0;
  const uint32_t bank = single ? 0 : (CrossfaderValue() > 127 ? 1 : 0);
  CDmxFrame frame;
  ReadSceneLevels(static_cast<uint32_t>(index), frame);
  m_cross_frame.EndCountdown();
  state.SetU8(nullptr, kCslSceneFading, 0);
  if (m_cross_frame.SceneTimeCheck().IsChecked()) {
    const LRec* scene = m_scenes.Scene(static_cast<uint32_t>(index));
    m_cross_frame.SetTime(CrossFrame::kUpDelay, scene->GetFloat(kScnUpDelay));
    m_cross_frame.SetTime(CrossFrame::kUpFade, scene->GetFloat(kScnUpFade));
    m_cross_frame.SetTime(CrossFrame::kDownDelay, scene->GetFloat(kScnDownDelay));
    m_cross_frame.SetTime(CrossFrame::kDownFade, scene->GetFloat(kScnDownFade));
    m_cross_frame.SetTime(CrossFrame::kWait, scene->GetFloat(kScnWait));
  }
  const bool back = ConsoleLastSettings().use_back_time && from_list && index < m_xfade_scene;
  if (back || m_cross_frame.AutoFadeCheck().IsChecked()) {
    LoadSceneIntoBank(bank, back, &frame);
  } else {
    m_fader.Stop();
    if (single) ResetSingleViewBanks();
  }
  SetGroupLevels(bank, frame);
  m_xfade_scene = index;
  state.SetI32(nullptr, kCslXfadeScene, index);
  if (single) m_list.SetShownGroup(0);
  m_cross_frame.RefreshDisplay();
}

bool CConsoleWin::SceneListKey(const LMessage& in) {
  auto* keys = dynamic_cast<LKeyState*>(in.Origin());
  if (!keys || FocusTarget() != &m_scene_frame.List()) return false;
  if (in.Is(LKeyboard_Char)) {
    if (keys->Character() != kSpace) return false;
    Go();
    return true;
  }
  if (keys->Character() == kSpace) {
    keys->SetPassThrough(false);  // the space comes back as a character
    return true;
  }
  const LKeyNavigation key = keys->Navigation();
  if (key != LKeyNavigation::kUp && key != LKeyNavigation::kDown) return false;
  const int32_t running = m_state.Root() ? m_state.Root()->GetI32(kCslSelectedScene) : -1;
  if (running < 0) return true;
  // A fade in progress is not cut short by a stray key.
  if (m_fader.IsRunning() && ConsoleLastSettings().ignore_arrow_keys && !keys->IsControlDown()) return true;
  const bool up = key == LKeyNavigation::kUp;
  const int32_t next = up ? running - 1 : running + 1;
  if (next < 0 || static_cast<uint32_t>(next) >= m_scenes.Count()) return true;
  m_scene_frame.List().SelectSceneRow(next);
  TakeSceneIntoCrossfader(next, up);
  return true;
}

// ---- The engine notifier ---------------------------------------------------------

uint32_t CConsoleWin::TargetBank() const {
  LHostLock lock(*m_host);
  return m_banks.ActiveBank();
}

void CConsoleWin::ResetSingleViewBanks() {
  m_banks.Refresh();
  // Positions 0 with bank 1 as the target mix bank 0 in full in single view.
  m_banks.SetActiveBank(1);
  SetPositions(0, 0);
  ShowPositions();
}

void CConsoleWin::EndTimedFade() {
  m_fader.Stop();
  m_cross_frame.EndCountdown();
  LRecRef(m_state.Root()).SetU8(nullptr, kCslSceneFading, 0);
}

void CConsoleWin::FinishFade() {
  const LRec* root = m_state.Root();
  if (root->GetU8(kCslSingleView) != 0) {
    ResetSingleViewBanks();
  } else {
    m_banks.SetActiveBank(1 - TargetBank());
  }
  if (!m_scene_frame.Flags().wait_and_link) return;
  const int32_t running = root->GetI32(kCslSelectedScene);
  if (running < 0 || static_cast<uint32_t>(running) >= m_scenes.Count()) return;
  const int32_t offset = m_scenes.Scene(static_cast<uint32_t>(running))->GetI32(kScnLink);
  const int64_t linked = int64_t{running} + offset;
  if (offset == 0 || linked < 0 || linked >= static_cast<int64_t>(m_scenes.Count())) return;
  m_scene_frame.List().SelectSceneRow(static_cast<int32_t>(linked));
  TakeSceneIntoCrossfader(static_cast<int32_t>(linked), false);
}

void CConsoleWin::EndManualFade(uint16_t flags) {
  const uint32_t target = TargetBank();
  const bool to_bank1 = (flags & CCslOutput::kBothZeroByInput) != 0 && target == 1;
  const bool to_bank0 = (flags & CCslOutput::kBothFullByInput) != 0 && target == 0;
  if (!to_bank1 && !to_bank0) return;
  const bool single = m_state.Root()->GetU8(kCslSingleView) != 0;
  const uint32_t new_target = 1 - target;
  if (single) {
    // Both banks hold bank 0's levels; the next fade starts from them.
    CDmxFrame frame;
    frame.SetLength(kConsoleChannels + 1);
    frame.SetStartCode(0);
    {
      LHostLock lock(*m_host);
      const CCslXfadeBanks::Bank& levels = m_banks.BankLevels(0);
      std::copy(levels.begin(), levels.end(), frame.Data().begin() + 1);
    }
    m_banks.SetBank(1, &frame);
  }
  m_banks.SetActiveBank(new_target);
  if (!m_cross_frame.AutoStepCheck().IsChecked()) return;
  const int32_t running = m_state.Root()->GetI32(kCslSelectedScene);
  if (running < 0 || static_cast<uint32_t>(running) >= m_scenes.Count()) return;
  const int32_t next = single && target != 1 ? running : running + 1;
  if (static_cast<uint32_t>(next) >= m_scenes.Count()) return;
  CDmxFrame frame;
  ReadSceneLevels(static_cast<uint32_t>(next), frame);
  SetGroupLevels(new_target, frame);
  m_xfade_scene = next;
  LRecRef(m_state.Root()).SetI32(nullptr, kCslXfadeScene, next);
  m_scene_frame.List().SelectSceneRow(next);
}

void CConsoleWin::EngineNote() {
  const uint16_t flags = m_output.TakeChangeFlags();
  const LRec* root = m_state.Root();
  if (!root) return;
  if ((flags & CCslOutput::kFromInput) != 0) m_fader.Stop();
  if ((flags & CCslOutput::kPositionsChanged) != 0) ShowPositions();
  if ((flags & CCslOutput::kPositionAChanged) != 0) {
    LRecRef(m_state.Root()).SetI32(nullptr, kCslXfadeScene, m_xfade_scene);
  }
  // Only a timed fade that ran to its end (the wait included) follows on: a
  // position sent to an end by a command or a hand is not an end of a fade.
  const bool at_end = (flags & (CCslOutput::kBothZero | CCslOutput::kBothFull)) != 0;
  bool timed_end = false;
  if (at_end && root->GetU8(kCslSceneFading) != 0) {
    LHostLock lock(*m_host);
    timed_end = m_fader.IsIdle() && m_fader.Progress() >= 1.0f;
  }
  const bool link = m_scene_frame.Flags().wait_and_link;
  if (timed_end && link && root->GetU8(kCslUseWait) == 1) {
    EndTimedFade();
    FinishFade();
  } else {
    const bool auto_go = (flags & CCslOutput::kAutoWentHigh) != 0 ||
                         ((flags & CCslOutput::kAutoWentLow) != 0 && m_output.AutoToggle());
    if (auto_go) Go();
    if (at_end) {
      if (timed_end && m_fader.IsIdle()) {
        EndTimedFade();
        FinishFade();
      } else if (m_fader.IsIdle()) {
        LRecRef(m_state.Root()).SetU8(nullptr, kCslSceneFading, 0);
      }
    } else if ((flags & (CCslOutput::kBothZeroByInput | CCslOutput::kBothFullByInput)) != 0) {
      EndManualFade(flags);
    }
  }
  if (m_input_watch) FollowInput();
  // The channels with their own times count down in the channel list.
  m_fader.WriteChannelTimesLeft(m_state);
  m_cross_frame.RefreshDisplay();
}

// ---- Input take --------------------------------------------------------------------

void CConsoleWin::SetInputTake(bool on) {
  m_input_watch = on;
  m_input_button.SetState(on ? 1 : 0);
  if (on && m_driver) m_driver->GetInputFrame(m_input_copy);
  m_output.SetInputWatch(on);
}

void CConsoleWin::TakeInput() {
  const LRec* root = m_state.Root();
  if (root->GetU8(kCslSingleView) != 0) {
    m_fader.Stop();
    SetPositions(CCslOutput::kUnity, CCslOutput::kUnity);
    ShowPositions();
  }
  if (m_driver) m_driver->GetInputFrame(m_input_copy);
  const uint32_t group = root->GetU8(kCslSceneDisplay) == 1 && CrossfaderValue() < 128 ? 1 : 0;
  CUndoStrmGroup step(this, m_texts.GetString(kTakeInputStep).View());
  for (uint32_t k = 0; k < kConsoleChannels; ++k) {
    const uint8_t level = k + 1 < m_input_copy.Length() ? m_input_copy[k + 1] : 0;
    if (m_state.GetGroupLevel(group, k) != level) m_state.SetGroupLevel(this, group, k, level);
  }
}

void CConsoleWin::FollowInput() {
  CDmxFrame input;
  {
    LHostLock lock(*m_host);
    input.Assign(m_output.InputShown());
  }
  const LRec* root = m_state.Root();
  const uint32_t group = root->GetU8(kCslSceneDisplay) == 1 && CrossfaderValue() < 128 ? 1 : 0;
  for (uint32_t k = 0; k < kConsoleChannels; ++k) {
    const uint8_t now = k + 1 < input.Length() ? input[k + 1] : 0;
    const uint8_t before = k + 1 < m_input_copy.Length() ? m_input_copy[k + 1] : 0;
    if (now != before) m_state.SetGroupLevel(nullptr, group, k, now);
  }
  m_input_copy.Assign(input);
}

// ---- The command line ----------------------------------------------------------------

void CConsoleWin::RunCommandLine(bool select_only) {
  const LRec* root = m_state.Root();
  if (!root) return;
  CListCmdTarget target(m_list, m_state);
  CCslCmdLine line(target, root->GetU8(kCslShowPercent) != 0, select_only);
  line.Execute(m_command_input.GetText());
}

// ---- Messages ------------------------------------------------------------------------

bool CConsoleWin::HandleControl(const LMessage& in, LMessage& answer) {
  LHandler* const origin = in.Origin();
  answer = {};
  if (in.Is(LAsyncEvent_Note) && origin == &m_notifier) return EngineNote(), true;
  // A press on a slider nobody below took: the slider keeps it.
  if (in.Is(CSlider_Click)) {
    answer = LMessage::Retarget(in, origin);
    return true;
  }
  if (in.Is(CSlider_Change) && origin == &m_master_slider) {
    m_output.SetMaster(static_cast<uint32_t>(std::max(m_master_slider.GetIntValue(), 0)));
    return true;
  }
  if (in.Is(LStdCheck_Change) && origin == &m_bypass) {
    if (m_driver) m_driver->SetHold(m_bypass.IsChecked());
    return true;
  }
  if (in.Is(LStdCheck_Change) && origin == &m_both_groups) {
    LRecRef(m_state.Root()).SetU8(nullptr, kCslBothGroups, m_both_groups.IsChecked() ? 1 : 0);
    return true;
  }
  if (in.Is(LStdCtl_Selected) && origin == &m_relative_button) {
    SetRelativeEdit(!m_list.Relative());
    ConsoleLastSettings().relative_edit = m_list.Relative();
    return true;
  }
  if (in.Is(LStdCtl_Selected) && origin == &m_cross_frame.GoButton()) return Go(), true;
  if (in.Is(LStdCtl_Selected) && origin == &m_input_button) {
    const LMouseState* mouse = LMouseState::Instance();
    const bool control = mouse && (mouse->Flags() & kModifierControl) != 0;
    if (control && m_state.Root()->GetU8(kCslSceneDisplay) == 1) {
      // Control-click: the input becomes a new scene at once.
      TakeInput();
      RecordScene();
      SetInputTake(false);
    } else {
      SetInputTake(!m_input_watch);
    }
    return true;
  }
  if (in.Is(CStateButton_DblClk) && origin == &m_input_button && m_input_watch) return TakeInput(), true;
  if (in.Is(CPlomSceneList_Select) && origin == &m_scene_frame.List()) {
    TakeSceneIntoCrossfader(m_scene_frame.List().SelectedRow(), true);
    return true;
  }
  if (in.Is(LListPane_SelChange) && origin == &m_scene_frame.List()) return true;
  if (in.Is(LListPane_SelChange) && origin == &m_list) {
    m_suite.SetSelection(m_list.SelectedChannelRegion());
    return true;
  }
  if ((in.Is(LKeyboard_Down) || in.Is(LKeyboard_Char)) && SceneListKey(in)) return true;
  if (in.Is(LEditText_Down) && origin == &m_command_input) {
    const LKeyState* keys = LKeyState::Instance();
    const uint8_t key = keys ? keys->Character() : 0;
    if (key != kReturnKey && key != kEnterKey && key != kLineFeed) return false;
    RunCommandLine(false);
    m_command_input.SelectAll();
    return true;
  }
  if (in.Is(LEditText_Change) && origin == &m_command_input) {
    // As typed the line only selects: the level applies once, on Return,
    // so that "+10" typed digit by digit does not raise by 1 and then 10.
    RunCommandLine(true);
    return true;
  }
  if (in.Is(CPlomConsoleList_Layout) && origin == &m_list) {
    // To the parent: a message sent to oneself and passed on unchanged ends
    // there, and the window would never lay out for the cells' new rows.
    Defer();
    return true;
  }
  if (in.Is(CPlomConsoleList_Rows) && origin == &m_list) {
    m_header.SetRowCount(m_list.Rows());
    return true;
  }
  if (in.Is(CListDivider_Change) && origin == &m_divider) {
    m_list.SetFaderHeight(m_divider.CellHeight());
    m_header.SetPositions(m_list.ColumnEdges());
    ConsoleLastSettings().fader_height = m_state.Root()->GetI32(kCslSliderHeight);
    return true;
  }
  // A click that no pane took ends the channel selection; the window frame
  // then takes the focus back.
  if (in.Is(LMouse_Click)) m_list.ClearSelection();
  return false;
}
