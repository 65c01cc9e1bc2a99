// The Console window's menu commands: enabling and checking the items when
// the menu bar is about to show, and carrying them out: the view switches,
// the mode of all channels, the master type, the inputs, the scene display
// and its columns, recording, storing and applying levels to scenes,
// numbering, the scene options and the mark colours. Each state change goes
// through the state record's undoable setters, so the window's Undo takes it
// back; the window follows the record through its listener.
// The choices a new console starts from (ConsoleLastSettings) follow the
// commands that make them, not the state record: a console loaded from a
// document leaves them as they are.
// The scene commands act only while the scenes are shown.
// Main thread only.
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "console/commands/scene_apply.h"
#include "console/dialogs/auto_apply_dlg.h"
#include "console/dialogs/back_time_dlg.h"
#include "console/dialogs/channel_count_dlg.h"
#include "console/dialogs/highlight_color_dlg.h"
#include "console/dialogs/input_assign_dlg.h"
#include "console/dialogs/scene_number_dlg.h"
#include "console/dialogs/scene_times_dlg.h"
#include "console/persist/console_prefs.h"
#include "console/window/console_win.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/undo_strm.h"
#include "platform/system/beep.h"
#include "ui/buttons/mark_colors.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

// View switches: the command, the state field it toggles and the last
// setting that follows it (none for the meters).
struct SViewCommand {
  std::string_view command;
  uint8_t field;
  // A pointer to member lets one loop in DoCommand write whichever flag belongs to the view. It
  // must be tested for null before use.
  bool SCslLastSettings::*last;
};
constexpr std::array<SViewCommand, 6> kViewCommands{{
    {"CCslCmd_VwSingle", kCslSingleView, &SCslLastSettings::single_view},
    {"CCslCmd_VwSldr", kCslShowSliders, &SCslLastSettings::sliders},
    {"CCslCmd_VwVal", kCslShowValues, &SCslLastSettings::values},
    {"CCslCmd_VwPct", kCslShowPercent, &SCslLastSettings::percent},
    {"CCslCmd_VwMeter", kCslShowMeters, nullptr},
    {"CCslCmd_VwName", kCslShowNames, &SCslLastSettings::names},
}};
constexpr char kCommandInputCommand[] = "CCslCmd_VwCmdIn";
constexpr char kToCommandInputCommand[] = "CCslCmd_VwToCmd";
constexpr char kChannelCountCommand[] = "CCslCmd_VwNumChs";

// The mode of all channels: the command and the value of chmd.
struct SModeCommand {
  std::string_view command;
  // Written to kCslAllModes as it stands. 255 is the entry for individual modes, and ReadyMenus
  // also checks that entry for other stored values that mean the same.
  uint8_t mode;
};
constexpr std::array<SModeCommand, 5> kAllModeCommands{{
    {"CCslCmd_AllMix", static_cast<uint8_t>(ChannelMode::kMix)},
    {"CCslCmd_AllExc", static_cast<uint8_t>(ChannelMode::kExc)},
    {"CCslCmd_AllAtt", static_cast<uint8_t>(ChannelMode::kAtt)},
    {"CCslCmd_AllAdd", static_cast<uint8_t>(ChannelMode::kAdd)},
    {"CCslCmd_ChModeInd", 255},
}};

struct SMasterCommand {
  std::string_view command;
  // Kept as a long in the last settings and clamped to 0..2 when it is restored, so a further type
  // needs that clamp widened too.
  MasterType type;
};
constexpr std::array<SMasterCommand, 3> kMasterCommands{{
    {"CCslCmd_MasterNone", MasterType::kNone},
    {"CCslCmd_MasterPre", MasterType::kLevels},
    {"CCslCmd_MasterPost", MasterType::kOutput},
}};

constexpr char kSceneModeCommand[] = "CCslCmd_ScnMode";
constexpr char kEditCommand[] = "CCslCmd_Edit";
constexpr char kZeroCommand[] = "CCslCmd_AllZero";
constexpr char kInputsCommand[] = "CCslCmd_SliderCh";
constexpr char kDigitalCommand[] = "CCslCmd_DigMode";
// Submenu titles: enabled so that their menus open, with no action.
constexpr std::array<std::string_view, 5> kSubmenuCommands{"CCslCmd_View", "CCslCmd_ChMode", "CCslCmd_Slider",
                                                           "CCslCmd_ColorM", "CCslCmd_SelSet"};
constexpr char kLightColorsCommand[] = "CCslCmd_ColorLt";
constexpr char kDarkColorsCommand[] = "CCslCmd_ColorDk";
// An item of the colour menu: its place in the menu is the colour mark.
constexpr char kChannelColorCommand[] = "CCslCmd_Color";

// The scene group.
constexpr char kToSceneListCommand[] = "CCslCmd_VwToScnl";
constexpr char kDualCommand[] = "CCslCmd_DualCross";
// An application-wide command name rather than a console one. It means recording a scene only once
// DoCommand has found the scenes shown, and ReadyMenus gives the item its own title.
constexpr char kRecordCommand[] = "CAppCmd_Create";
constexpr char kSelectChangedCommand[] = "CCslCmd_ScnSelAlt";
constexpr char kApplyCommand[] = "CCslCmd_ScnApp";
constexpr char kStoreCommand[] = "CCslCmd_Ovrwrt";
constexpr char kStoreByNumberCommand[] = "CCslCmd_OvrwrtNum";
constexpr char kCommonTimesCommand[] = "CCslCmd_FadeCmn";
constexpr char kOwnTimesCommand[] = "CCslCmd_FadeSep";
constexpr char kConstantCommand[] = "cCslSelectConstCh";
constexpr char kHighlightCommand[] = "cCslHltRunScn";
constexpr char kIgnoreKeysCommand[] = "CCslCmd_IgnoreUD";
constexpr char kSceneDefaultsCommand[] = "cCslScnIniSetn";
constexpr char kBackTimeCommand[] = "CCslCmd_UseBakTm";
constexpr char kSimpleCommand[] = "CCslCmd_ScnSimple";
constexpr char kNumbersCommand[] = "CCslCmd_ScnNum";
constexpr char kDelayFadeCommand[] = "CCslCmd_ScnSepS";
constexpr char kUpDownCommand[] = "CCslCmd_ScnSepD";
constexpr char kLinkCommand[] = "CCslCmd_ScnLink";
constexpr char kWaitCommand[] = "CCslCmd_ScnWait";
constexpr char kSceneMixCommand[] = "CCslCmd_ScnMix";
constexpr char kFillCommand[] = "CCslCmd_ScnNumFill";
constexpr char kSortCommand[] = "CCslCmd_ScnNumSort";
constexpr char kNumberByOrderCommand[] = "CCslCmd_ScnNumWhole";
constexpr char kNewByOrderCommand[] = "cCslNumByOrder";
constexpr char kKeepOrderedCommand[] = "cCslOrderByNum";
constexpr std::array<std::string_view, 2> kSceneSubmenuCommands{"CCslCmd_ScnUty", "CCslCmd_ScnStyle"};
constexpr char kNumberingSubmenuCommand[] = "CCslCmd_ScnNumU";

// spfd: per-channel times as up and down delay and fade, or as one delay
// and one fade.
constexpr uint8_t kUpDownTimes = 1;
// Both values live in kCslSeparateFade, so choosing one replaces the other, and 0 means neither is
// on.
constexpr uint8_t kDelayFadeTimes = 2;

// Texts of "CSLWIN".
constexpr uint32_t kRecordTitle = 5;
constexpr uint32_t kZeroStep = 15;
// Used for both filling and renumbering by order, so the two commands pass the same step text.
constexpr uint32_t kNumberStep = 16;
constexpr uint32_t kSortStep = 17;
constexpr uint32_t kApplyStep = 21;
constexpr uint32_t kChannelTimesStep = 23;

// The number typed last into the scene-number dialog, for every console.
LStr& LastSceneNumber() {
  static LStr number;
  return number;
}

bool SettingOn(const CAppSettings* settings, uint8_t field) {
  // Missing settings or a missing root count as off, so a menu item that depends on them just
  // shows no check mark.
  return settings && settings->Root() && settings->Root()->GetU8(field) != 0;
}

void ToggleSetting(CAppSettings* settings, uint8_t field) {
  if (!settings || !settings->Root()) return;
  // Passes null where the console's state commands pass the window as the first argument: this is
  // a setting of the application, not of the console's record.
  LRecRef(settings->Root()).SetU8(nullptr, field, SettingOn(settings, field) ? 0 : 1);
}

}  // namespace

bool CConsoleWin::IsSceneDisplay() const { return m_state.Root() && m_state.Root()->GetU8(kCslSceneDisplay) == 1; }

// Checks the stored index against the present scene count on each call, since the list can be
// shorter than when the index was stored. With 5 scenes a stored 5 gives -1. Callers must test for
// a negative result before casting it to an unsigned index.
int32_t CConsoleWin::RunningScene() const {
  const int32_t running = m_state.Root() ? m_state.Root()->GetI32(kCslSelectedScene) : -1;
  return running >= 0 && static_cast<uint32_t>(running) < m_scenes.Count() ? running : -1;
}

// Brings a console to the choices made last. Fields of the state record are written with a null
// first argument, so they are not steps of the window's undo, and the remaining choices go through
// the setters of the list, the frames and the window.
void CConsoleWin::ApplyLastSettings() {
  const SCslLastSettings& last = ConsoleLastSettings();
  if (LRec* root = m_state.Root()) {
    LRecRef state(root);
    state.SetU8(nullptr, kCslShowSliders, last.sliders ? 1 : 0);
    state.SetU8(nullptr, kCslShowValues, last.values ? 1 : 0);
    state.SetU8(nullptr, kCslShowPercent, last.percent ? 1 : 0);
    state.SetU8(nullptr, kCslShowNames, last.names ? 1 : 0);
    state.SetU8(nullptr, kCslSingleView, last.single_view ? 1 : 0);
    state.SetU8(nullptr, kCslUseWait, last.use_wait ? 1 : 0);
    // Clamped before narrowing: a stored 300 becomes 255, where a plain cast would wrap it to 44.
    state.SetU8(nullptr, kCslAllModes, static_cast<uint8_t>(std::clamp(last.channel_mode, 0L, 255L)));
    state.SetI32(nullptr, kCslSliderHeight, static_cast<int32_t>(std::clamp(last.fader_height, 0L, 10000L)));
  }
  m_list.SetValueDisplay(last.digit_mode ? 1 : 0);
  m_scene_frame.SetNumbersShown(last.scene_number);
  m_scene_frame.SetSingleFade(last.simple);
  m_scene_frame.SetWaitAndLink(last.link);
  // The limit is applied while the value is still a double, so the float gets a time within the
  // dialog's range.
  m_back_time = static_cast<float>(std::clamp(last.back_time, 0.0, static_cast<double>(CBackTimeDlg::kMaxSeconds)));
  SetRelativeEdit(last.relative_edit);
  // Just the on case is passed on; otherwise the crossfader frame keeps the state it has.
  if (last.dual_crossfader) m_cross_frame.SetDualCrossfader(true);
  // The clamp keeps a stray stored number from becoming an enum value outside the three types the
  // menu offers.
  SetMasterType(static_cast<MasterType>(std::clamp(last.master_type, 0L, 2L)));
  if (last.command_input) SetCommandInputShown(true);
}

// Works in three stages divided by early returns: items for every console, then those for the
// scene display, then those for scene numbers. A new item belongs before the return whose
// condition would wrongly leave it out.
void CConsoleWin::ReadyMenus(LMenuBar& bar) {
  const LRec* root = m_state.Root();
  if (!root) return;
  const SCslLastSettings& last = ConsoleLastSettings();
  for (std::string_view command : kSubmenuCommands) bar.EnableCommand(command);
  // Read once and used for three decisions below: editing, applying to scenes and per-channel
  // times.
  const std::vector<uint32_t> selected = m_list.SelectedChannels();
  if (!selected.empty()) bar.EnableCommand(kEditCommand);
  bar.EnableCommand(kZeroCommand);
  for (const SViewCommand& view : kViewCommands) {
    bar.EnableCommand(view.command);
    if (root->GetU8(view.field) != 0) bar.CheckCommand(view.command);
  }
  bar.EnableCommand(kCommandInputCommand);
  if (m_command_input_shown) {
    // Moving the focus to the input line is offered only while that line is shown; DoCommand tests
    // the same flag again.
    bar.CheckCommand(kCommandInputCommand);
    bar.EnableCommand(kToCommandInputCommand);
  }
  bar.EnableCommand(kChannelCountCommand);
  const uint8_t all_modes = root->GetU8(kCslAllModes);
  for (const SModeCommand& mode : kAllModeCommands) {
    bar.EnableCommand(mode.command);
    // Any value past the four shared modes means each channel keeps its own.
    const bool individual = all_modes >= kAllModesPerChannel || all_modes == static_cast<uint8_t>(ChannelMode::kThru);
    // A stored mode of the table checks its own entry. kThru has no entry in the table, so it
    // checks the 255 one, as does any value from kAllModesPerChannel up.
    if (mode.mode == all_modes || (mode.mode == 255 && individual)) bar.CheckCommand(mode.command);
  }
  for (const SMasterCommand& master : kMasterCommands) {
    bar.EnableCommand(master.command);
    if (master.type == m_master_type) bar.CheckCommand(master.command);
  }
  bar.EnableCommand(kInputsCommand);
  bar.EnableCommand(kDigitalCommand);
  if (m_list.ValueDisplay() != 0) bar.CheckCommand(kDigitalCommand);
  bar.EnableCommand(kLightColorsCommand);
  bar.EnableCommand(kDarkColorsCommand);
  // The two colour items act as a pair: exactly one of them gets the check mark.
  bar.CheckCommand(DarkMarkColors() ? kDarkColorsCommand : kLightColorsCommand);
  if (m_list.CanColor()) bar.EnableCommand(kChannelColorCommand);
  bar.EnableCommand(kSceneModeCommand);
  // The same test as IsSceneDisplay, which DoCommand uses to let scene commands through, so what
  // is enabled below matches what is carried out.
  if (root->GetU8(kCslSceneDisplay) != 1) return;
  bar.CheckCommand(kSceneModeCommand);

  // The scene commands, while the scenes are shown.
  bar.EnableCommand(kToSceneListCommand);
  bar.EnableCommand(kDualCommand);
  if (m_cross_frame.IsDualCrossfader()) bar.CheckCommand(kDualCommand);
  bar.EnableCommand(kRecordCommand, m_texts.GetString(kRecordTitle).View());
  if (RunningScene() >= 0) {
    bar.EnableCommand(kSelectChangedCommand);
    uint32_t channel = 0;
    uint32_t group = 0;
    // Matches ApplyLevelToScenes, which can start from a focused or a selected channel. The two
    // output values are needed just to make the call and are not read here.
    if (!selected.empty() || m_list.FocusedChannel(channel, group)) bar.EnableCommand(kApplyCommand);
  }
  // Enabled even with no running scene; DoSceneCommand then takes the command and stores nothing.
  bar.EnableCommand(kStoreCommand);
  // SetChannelTimeMode walks the selected channels, so these two need a selection as well as one
  // of the separate fade modes.
  if (root->GetU8(kCslSeparateFade) != 0 && !selected.empty()) {
    bar.EnableCommand(kCommonTimesCommand);
    bar.EnableCommand(kOwnTimesCommand);
  }
  ReadyFileMenus(bar);
  for (std::string_view command : kSceneSubmenuCommands) bar.EnableCommand(command);
  if (m_scenes.Count() > 0) bar.EnableCommand(kConstantCommand);
  bar.EnableCommand(kHighlightCommand);
  if (SettingOn(m_context.settings, kSetChrs)) bar.CheckCommand(kHighlightCommand);
  bar.EnableCommand(kIgnoreKeysCommand);
  if (last.ignore_arrow_keys) bar.CheckCommand(kIgnoreKeysCommand);
  bar.EnableCommand(kSceneDefaultsCommand);
  bar.EnableCommand(kBackTimeCommand);
  if (last.use_back_time) bar.CheckCommand(kBackTimeCommand);
  const SSceneViewFlags& flags = m_scene_frame.Flags();
  bar.EnableCommand(kSimpleCommand);
  if (flags.single_fade) bar.CheckCommand(kSimpleCommand);
  bar.EnableCommand(kNumbersCommand);
  if (flags.numbers) bar.CheckCommand(kNumbersCommand);
  const uint8_t separate = root->GetU8(kCslSeparateFade);
  bar.EnableCommand(kDelayFadeCommand);
  if (separate == kDelayFadeTimes) bar.CheckCommand(kDelayFadeCommand);
  bar.EnableCommand(kUpDownCommand);
  if (separate == kUpDownTimes) bar.CheckCommand(kUpDownCommand);
  bar.EnableCommand(kLinkCommand);
  // The wait switch depends on the wait and link columns: while they are hidden it is neither
  // enabled nor checked.
  if (flags.wait_and_link) {
    bar.CheckCommand(kLinkCommand);
    bar.EnableCommand(kWaitCommand);
    if (root->GetU8(kCslUseWait) != 0) bar.CheckCommand(kWaitCommand);
  }
  bar.EnableCommand(kSceneMixCommand);
  if (flags.mix_slot != 0) bar.CheckCommand(kSceneMixCommand);
  // The items from here on work with scene numbers, so they stay disabled while the numbers are
  // hidden.
  if (!flags.numbers) return;
  for (const char* command : {kFillCommand, kSortCommand, kNumberByOrderCommand, kNewByOrderCommand,
                              kKeepOrderedCommand, kNumberingSubmenuCommand}) {
    bar.EnableCommand(command);
  }
  if (SettingOn(m_context.settings, kSetNbyo)) bar.CheckCommand(kNewByOrderCommand);
  if (SettingOn(m_context.settings, kSetObyn)) bar.CheckCommand(kKeepOrderedCommand);
  if (m_scenes.Count() > 0) bar.EnableCommand(kStoreByNumberCommand);
}

// Tries the file commands, then the commands for every console, then the scene commands. True
// means the command was taken here; false leaves it to the caller, either because it is unknown or
// because others must hear of it too.
bool CConsoleWin::DoCommand(const LMenuItem& item) {
  if (DoFileCommand(item)) return true;
  SCslLastSettings& last = ConsoleLastSettings();
  for (const SViewCommand& view : kViewCommands) {
    if (!item.HasCommand(view.command)) continue;
    // Single view cannot be a plain toggle: with scenes shown, the banks and the crossfader
    // positions have to change with it.
    if (view.field == kCslSingleView) {
      ToggleSingleView();
    } else {
      ToggleStateByte(view.field);
    }
    // Read back from the record after the toggle, so the last setting holds what was really
    // stored.
    if (view.last) last.*view.last = m_state.Root()->GetU8(view.field) != 0;
    return true;
  }
  if (item.HasCommand(kCommandInputCommand)) {
    SetCommandInputShown(!m_command_input_shown);
    last.command_input = m_command_input_shown;
    return true;
  }
  if (item.HasCommand(kToCommandInputCommand)) {
    // With the input line hidden there is nothing to focus, but the command still counts as taken.
    if (m_command_input_shown) {
      m_command_input.RequestFocus();
      m_command_input.SelectAll();
    }
    return true;
  }
  // The comma form, used throughout these two methods, calls a function for its effect and then
  // returns true.
  if (item.HasCommand(kChannelCountCommand)) return AskChannelCount(), true;
  for (const SModeCommand& mode : kAllModeCommands) {
    if (!item.HasCommand(mode.command)) continue;
    SetAllModes(mode.mode);
    last.channel_mode = mode.mode;
    return true;
  }
  for (const SMasterCommand& master : kMasterCommands) {
    if (!item.HasCommand(master.command)) continue;
    SetMasterType(master.type);
    last.master_type = static_cast<long>(master.type);
    return true;
  }
  if (item.HasCommand(kSceneModeCommand)) return ToggleSceneDisplay(), true;
  if (item.HasCommand(kEditCommand)) return EditChannels(), true;
  if (item.HasCommand(kZeroCommand)) return ZeroAllLevels(), true;
  if (item.HasCommand(kInputsCommand)) return AssignInputs(), true;
  if (item.HasCommand(kDigitalCommand)) {
    m_list.SetValueDisplay(m_list.ValueDisplay() != 0 ? 0 : 1);
    last.digit_mode = m_list.ValueDisplay() != 0;
    return true;
  }
  if (item.HasCommand(kLightColorsCommand) || item.HasCommand(kDarkColorsCommand)) {
    // The lists that draw marks follow the setting by its change notice.
    SetDarkMarkColors(item.HasCommand(kDarkColorsCommand));
    return false;  // the application hears of it too
  }
  if (item.HasCommand(kChannelColorCommand)) {
    const LMenu* menu = item.Menu();
    // An item without a menu gives -1 and changes nothing. The upper limit keeps the cast to a
    // byte exact, so index 2 sets mark 2 and an index of 256 does not turn into mark 0.
    const int32_t mark = menu ? menu->IndexOf(&item) : -1;
    if (m_list.CanColor() && mark >= 0 && mark <= 255) m_list.SetSelectedColor(static_cast<uint8_t>(mark));
    return true;
  }
  // With the scenes hidden, scene commands are left to the caller. This matters for the create
  // command, whose name is not the console's own.
  if (!IsSceneDisplay()) return false;
  return DoSceneCommand(item);
}

// DoCommand calls this after finding the scenes shown, so the methods reached from here do not
// check that again. Those that need a running scene test for it themselves.
bool CConsoleWin::DoSceneCommand(const LMenuItem& item) {
  SCslLastSettings& last = ConsoleLastSettings();
  if (item.HasCommand(kToSceneListCommand)) return m_scene_frame.List().RequestFocus(), true;
  if (item.HasCommand(kDualCommand)) return ToggleDualCrossfader(), true;
  if (item.HasCommand(kRecordCommand)) return RecordScene(), true;
  if (item.HasCommand(kSelectChangedCommand)) return SelectChangedChannels(), true;
  if (item.HasCommand(kApplyCommand)) return ApplyLevelToScenes(), true;
  if (item.HasCommand(kConstantCommand)) return m_list.SelectConstantChannels(), true;
  if (item.HasCommand(kStoreCommand)) {
    // The test must come before the cast: -1 as an unsigned index would be far outside the list.
    if (RunningScene() >= 0) StoreLevelsToScene(static_cast<uint32_t>(RunningScene()));
    return true;
  }
  if (item.HasCommand(kStoreByNumberCommand)) return OverwriteByNumber(), true;
  if (item.HasCommand(kCommonTimesCommand)) return SetChannelTimeMode(false), true;
  if (item.HasCommand(kOwnTimesCommand)) return SetChannelTimeMode(true), true;
  if (item.HasCommand(kNewByOrderCommand)) return ToggleSetting(m_context.settings, kSetNbyo), true;
  if (item.HasCommand(kKeepOrderedCommand)) return ToggleSetting(m_context.settings, kSetObyn), true;
  if (item.HasCommand(kHighlightCommand)) return AskHighlightRunning(), true;
  if (item.HasCommand(kIgnoreKeysCommand)) {
    last.ignore_arrow_keys = !last.ignore_arrow_keys;
    return true;
  }
  if (item.HasCommand(kSceneDefaultsCommand)) return EditSceneDefaults(), true;
  if (item.HasCommand(kBackTimeCommand)) return AskBackTime(), true;
  if (item.HasCommand(kSimpleCommand)) {
    // The new value comes from what the frame shows now, not from the last setting, which another
    // console may have changed.
    last.simple = !m_scene_frame.Flags().single_fade;
    m_scene_frame.SetSingleFade(last.simple);
    Relayout();
    // Of the three column switches handled here, this one alone also applies the fade times again,
    // after the new layout.
    ApplyFadeTimes();
    return true;
  }
  if (item.HasCommand(kNumbersCommand)) {
    last.scene_number = !m_scene_frame.Flags().numbers;
    m_scene_frame.SetNumbersShown(last.scene_number);
    Relayout();
    return true;
  }
  if (item.HasCommand(kLinkCommand)) {
    last.link = !m_scene_frame.Flags().wait_and_link;
    m_scene_frame.SetWaitAndLink(last.link);
    Relayout();
    return true;
  }
  if (item.HasCommand(kDelayFadeCommand)) return ToggleSeparateFade(kDelayFadeTimes), true;
  if (item.HasCommand(kUpDownCommand)) return ToggleSeparateFade(kUpDownTimes), true;
  if (item.HasCommand(kWaitCommand)) {
    ToggleStateByte(kCslUseWait);
    // Follows the record after the toggle, in the same way as the view switches in DoCommand.
    last.use_wait = m_state.Root()->GetU8(kCslUseWait) != 0;
    return true;
  }
  if (item.HasCommand(kSceneMixCommand)) return ToggleSceneMix(), true;
  if (item.HasCommand(kFillCommand)) {
    // The numbering commands get the window and a step text, so that the scene list can record the
    // change as a named undo step.
    m_scenes.FillNumbers(this, m_texts.GetString(kNumberStep).View());
    return true;
  }
  if (item.HasCommand(kSortCommand)) {
    m_scenes.OrderByNumber(this, m_texts.GetString(kSortStep).View());
    return true;
  }
  if (item.HasCommand(kNumberByOrderCommand)) {
    m_scenes.NumberByOrder(this, m_texts.GetString(kNumberStep).View());
    return true;
  }
  return false;
}

void CConsoleWin::ToggleStateByte(uint8_t field) {
  LRecRef state(m_state.Root());
  // Any nonzero value counts as on and becomes 0, so the field ends up as 0 or 1. The root must
  // exist.
  state.SetU8(this, field, m_state.Root()->GetU8(field) != 0 ? 0 : 1);
}

void CConsoleWin::ToggleSingleView() {
  // Taken before the toggle, because the field holds the opposite afterwards.
  const bool on = m_state.Root()->GetU8(kCslSingleView) == 0;
  ToggleStateByte(kCslSingleView);
  // Without the scene display there is no fade between banks to put right, so the stored flag is
  // enough.
  if (!IsSceneDisplay()) return;
  if (on) {
    // As when the scenes are shown in single view: fades start from bank 0.
    m_banks.Refresh();
    SetPositions(0, 0);
  } else {
    // Leaving single view, the active bank follows the half the crossfader stands in: 127 gives
    // bank 0 and 128 gives bank 1. The bank is chosen before the refresh, so that the refresh
    // works with the new choice.
    m_banks.SetActiveBank(CrossfaderValue() > 127 ? 1 : 0);
    m_banks.Refresh();
  }
  ShowPositions();
  m_cross_frame.RefreshDisplay();
}

void CConsoleWin::SetAllModes(uint8_t mode) { LRecRef(m_state.Root()).SetU8(this, kCslAllModes, mode); }

// Prepares banks and positions first and changes the record last. Turning the scenes on outside
// single view leaves the positions as they stand.
void CConsoleWin::ToggleSceneDisplay() {
  const bool on = m_state.Root()->GetU8(kCslSceneDisplay) == 0;
  if (on && m_state.Root()->GetU8(kCslSingleView) != 0) {
    // Single view fades from bank 0: it starts with its levels and both
    // positions on the other side.
    m_banks.Refresh();
    SetPositions(0, 0);
  } else if (!on) {
    // Stopped before the positions are set, so that a fade in progress does not move them away
    // from unity again.
    m_fader.Stop();
    SetPositions(CCslOutput::kUnity, CCslOutput::kUnity);
  }
  ShowPositions();
  // The window follows the record through its listener, so this write comes after the positions
  // are ready; written earlier, the listener would react to the old ones.
  LRecRef(m_state.Root()).SetU8(this, kCslSceneDisplay, on ? 1 : 0);
}

void CConsoleWin::RecordScene() {
  const int32_t made = m_scene_frame.CreateScene(VisibleGroup());
  // A negative result means no scene was made, and the selected scene stays. The null first
  // argument keeps the selection of the new scene from being an undo step of its own.
  if (made >= 0) LRecRef(m_state.Root()).SetI32(nullptr, kCslSelectedScene, made);
}

void CConsoleWin::EditChannels() {
  // Read before the dialog runs, which then gets this list along with the group in view.
  const std::vector<uint32_t> channels = m_list.SelectedChannels();
  if (channels.empty()) return;
  RunChannelEditDialog(this, this, this, m_context, VisibleGroup(), channels, m_last_edit);
}

void CConsoleWin::ZeroAllLevels() {
  {
    // The inner block ends the undo group before the banks are refreshed, so the step holds just
    // the level changes.
    CUndoStrmGroup step(this, m_texts.GetString(kZeroStep).View());
    for (uint32_t group = 0; group < 2; ++group) {
      // Runs over the full channel capacity rather than the channel count, so channels that are
      // not shown are zeroed too.
      for (uint32_t k = 0; k < kConsoleChannels; ++k) {
        // Channels already at 0 are skipped and add no needless changes to the step.
        if (m_state.GetGroupLevel(group, k) != 0) m_state.SetGroupLevel(this, group, k, 0);
      }
    }
  }
  // In single view the banks are refreshed so that they pick up the zeroed levels.
  if (m_state.Root()->GetU8(kCslSingleView) != 0) m_banks.Refresh();
}

void CConsoleWin::AskChannelCount() {
  const std::optional<uint32_t> count = RunChannelCountDialog(this, this, m_state.ChannelCount());
  // An empty result means the dialog was left without a choice. Comparing with the present count
  // avoids an undo step that changes nothing.
  if (count && *count != m_state.ChannelCount()) {
    LRecRef(m_state.Root()).SetI32(this, kCslChannelCount, static_cast<int32_t>(*count));
  }
}

void CConsoleWin::AssignInputs() {
  // The dialog starts from the inputs and the toggle setting that the output uses now.
  SInputAssign assign{m_output.InputSlots(), m_output.AutoToggle()};
  if (!RunInputAssignDialog(this, this, m_context, assign)) return;
  // A mix slot of 0 means the scene mix is off, so the new slot is passed to the frame only while
  // the mix is on.
  if (m_scene_frame.Flags().mix_slot != 0) m_scene_frame.SetMixSlot(assign.inputs.scene_mix);
}

void CConsoleWin::ToggleDualCrossfader() {
  const bool on = !m_cross_frame.IsDualCrossfader();
  m_cross_frame.SetDualCrossfader(on);
  // Noted as the starting choice for new consoles; ApplyLastSettings reads it back.
  ConsoleLastSettings().dual_crossfader = on;
  Relayout();
}

void CConsoleWin::ToggleSceneMix() {
  const bool on = m_scene_frame.Flags().mix_slot == 0;
  // Because 0 stands for off, a mix switched on needs at least slot 1: an assigned slot of 0
  // becomes 1, and a slot of 7 stays 7.
  m_scene_frame.SetMixSlot(on ? std::max<uint16_t>(m_output.InputSlots().scene_mix, 1) : 0);
  m_output.SetSceneMix(on);
  Relayout();
}

// The dialog's answer is also the switch: leaving it without a time turns the back time off. The
// old time stays in m_back_time, so the dialog gets it again when it is next opened.
void CConsoleWin::AskBackTime() {
  SCslLastSettings& last = ConsoleLastSettings();
  const std::optional<float> seconds = RunBackTimeDialog(this, this, m_back_time);
  last.use_back_time = seconds.has_value();
  if (!seconds) return;
  m_back_time = *seconds;
  last.back_time = *seconds;
}

void CConsoleWin::ToggleSeparateFade(uint8_t value) {
  const uint8_t now = m_state.Root()->GetU8(kCslSeparateFade);
  // Choosing the mode that is already on turns it off. With 1 stored, choosing 1 gives 0 and
  // choosing 2 gives 2.
  LRecRef(m_state.Root()).SetU8(this, kCslSeparateFade, now == value ? 0 : value);
}

// Selects the channels whose level in the visible group differs from the running scene's. The old
// selection is cleared first, so it is gone even when the method ends with a beep.
void CConsoleWin::SelectChangedChannels() {
  m_list.SelectChannels(CLRegion());
  const int32_t running = RunningScene();
  if (running < 0) {
    platform::Beep();
    return;
  }
  std::array<uint8_t, kSceneTurnSize> levels{};
  CSceneHandle scene(m_scenes.Scene(static_cast<uint32_t>(running)));
  scene.GetLevels(levels.data(), kSceneTurnSize);
  const uint32_t group = VisibleGroup();
  // Capped at the console's capacity, whatever count the record holds, to bound the index into the
  // scene's levels.
  const uint32_t count = std::min(m_state.ChannelCount(), kConsoleChannels);
  bool any = false;
  for (uint32_t c = 0; c < count; ++c) {
    // Scene levels start at index 1, so channel 0 is compared with levels[1].
    if (levels[c + 1] == m_state.GetGroupLevel(group, c)) continue;
    m_list.AddChannelToSelection(c);
    any = true;
  }
  // The beep tells the user that the selection is empty because no channel differs.
  if (!any) platform::Beep();
}

// Picks a lead channel, collects the levels to write, asks for a range of scenes and writes to
// them in one step. Nothing is changed before the dialog has been answered.
void CConsoleWin::ApplyLevelToScenes() {
  const int32_t running = RunningScene();
  if (running < 0) return;
  const std::vector<uint32_t> selected = m_list.SelectedChannels();
  uint32_t channel = 0;
  uint32_t group = 0;
  // The focused channel leads and brings its own group. Without a focus, the first selected
  // channel leads, with the group in view.
  if (!m_list.FocusedChannel(channel, group)) {
    if (selected.empty()) return;
    channel = selected.front();
    group = VisibleGroup();
  }
  std::array<uint8_t, kSceneTurnSize> levels{};
  CSceneHandle scene(m_scenes.Scene(static_cast<uint32_t>(running)));
  scene.GetLevels(levels.data(), kSceneTurnSize);
  // The lead channel must stay first: the dialog's new level is taken from the front of this list.
  std::vector<std::pair<uint32_t, uint8_t>> writes{{channel, m_state.GetGroupLevel(group, channel)}};
  // The other selected channels go with it when it is one of them.
  if (std::find(selected.begin(), selected.end(), channel) != selected.end()) {
    for (uint32_t other : selected) {
      // Levels come from the lead channel's group, even for channels selected while the other
      // group is in view. The lead is skipped because it is already in the list.
      if (other != channel) writes.emplace_back(other, m_state.GetGroupLevel(group, other));
    }
  }
  SAutoApplyShown shown;
  // Channels count from 0 inside and from 1 in the dialog.
  shown.channel = channel + 1;
  // The lead is always in the list, so the subtraction cannot wrap; with three selected channels
  // including the lead, this is 2.
  shown.others = static_cast<uint32_t>(writes.size() - 1);
  shown.new_level = writes.front().second;
  shown.old_level = levels[channel + 1];
  SCslLastSettings& last = ConsoleLastSettings();
  // Clamped so that a stored setting out of range still gives the dialog a usable choice.
  uint32_t range = static_cast<uint32_t>(std::clamp(last.auto_apply_range, 0L, 6L));
  const std::optional<uint32_t> choice = RunAutoApplyDialog(this, this, shown, range);
  if (!choice) return;
  // An answer outside the known ranges is stored as 0, and this stored value, not the raw answer,
  // picks the scenes below.
  last.auto_apply_range = *choice < CAutoApplyDlg::kRangeCount ? static_cast<long>(*choice) : 0;
  // The scenes are chosen by the lead channel alone; the other channels are then written to the
  // same scenes.
  const std::vector<uint32_t> targets =
      ScenesForApply(m_scenes, static_cast<uint32_t>(running), channel, static_cast<uint32_t>(last.auto_apply_range));
  // Opened after the dialog, so cancelling leaves no undo group, and the writes to all target
  // scenes are undone together.
  CUndoStrmGroup step(this, m_texts.GetString(kApplyStep).View());
  ApplyLevelsToScenes(m_scenes, this, targets, writes);
}

void CConsoleWin::OverwriteByNumber() {
  const int32_t found = RunSceneNumberDialog(this, this, m_scenes, LastSceneNumber());
  if (found < 0) return;
  // The row is selected before storing, so the list shows the scene that is being overwritten.
  m_scene_frame.List().SelectSceneRow(found);
  StoreLevelsToScene(static_cast<uint32_t>(found));
}

// Gives the selected channels their own times in the running scene, or removes those times so that
// the scene's common ones apply.
void CConsoleWin::SetChannelTimeMode(bool separate) {
  const int32_t running = RunningScene();
  if (running < 0) return;
  CSceneHandle scene(m_scenes.Scene(static_cast<uint32_t>(running)));
  // Groups the changes of all the selected channels, so that one Undo takes them back.
  CUndoStrmGroup step(this, m_texts.GetString(kChannelTimesStep).View());
  for (uint32_t channel : m_list.SelectedChannels()) {
    if (separate) {
      // Called just for its effect of making sure the channel has a timing; the result is not
      // needed.
      scene.GetOrAddChanTiming(this, static_cast<int32_t>(channel));
    } else {
      scene.RemoveChanTiming(this, static_cast<int32_t>(channel));
    }
  }
}

void CConsoleWin::AskHighlightRunning() {
  CAppSettings* settings = m_context.settings;
  if (!settings || !settings->Root()) return;
  // The answer itself becomes the setting: accepting the dialog turns the highlight on, and
  // leaving it turns the highlight off, even if it was on before.
  const bool ok = RunHighlightColorDialog(this, this, *settings);
  LRecRef(settings->Root()).SetU8(nullptr, kSetChrs, ok ? 1 : 0);
}

void CConsoleWin::EditSceneDefaults() {
  // Edits the application's settings rather than this console's record, and does nothing when
  // there are none.
  if (m_context.settings) RunSceneTimesDialog(this, this, *m_context.settings);
}
