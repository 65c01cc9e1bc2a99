// The Console window's menu commands: the view switches, the mode of all
// channels, the master type, the scene display, recording a scene and the
// channel edit dialog. Each state change goes
// through the state record's undoable setters, so the window's Undo takes it
// back; the window follows the record through its listener.
// Main thread only.
#include <array>
#include <string_view>
#include <vector>

#include "console/window/console_win.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

// View switches: the command and the state field it toggles.
struct SViewCommand {
  std::string_view command;
  uint8_t field;
};
constexpr std::array<SViewCommand, 6> kViewCommands{{
    {"CCslCmd_VwSingle", kCslSingleView},
    {"CCslCmd_VwSldr", kCslShowSliders},
    {"CCslCmd_VwVal", kCslShowValues},
    {"CCslCmd_VwPct", kCslShowPercent},
    {"CCslCmd_VwMeter", kCslShowMeters},
    {"CCslCmd_VwName", kCslShowNames},
}};
constexpr char kCommandInputCommand[] = "CCslCmd_VwCmdIn";

// The mode of all channels: the command and the value of chmd.
struct SModeCommand {
  std::string_view command;
  uint8_t mode;
};
constexpr std::array<SModeCommand, 5> kModeCommands{{
    {"CCslCmd_AllMix", static_cast<uint8_t>(ChannelMode::kMix)},
    {"CCslCmd_AllExc", static_cast<uint8_t>(ChannelMode::kExc)},
    {"CCslCmd_AllAtt", static_cast<uint8_t>(ChannelMode::kAtt)},
    {"CCslCmd_AllAdd", static_cast<uint8_t>(ChannelMode::kAdd)},
    {"CCslCmd_ChModeInd", 255},
}};

struct SMasterCommand {
  std::string_view command;
  MasterType type;
};
constexpr std::array<SMasterCommand, 3> kMasterCommands{{
    {"CCslCmd_MasterNone", MasterType::kNone},
    {"CCslCmd_MasterPre", MasterType::kLevels},
    {"CCslCmd_MasterPost", MasterType::kOutput},
}};

constexpr char kSceneModeCommand[] = "CCslCmd_ScnMode";
constexpr char kRecordCommand[] = "CAppCmd_Create";
constexpr char kEditCommand[] = "CCslCmd_Edit";
constexpr uint32_t kRecordTitle = 5;
// Submenu titles: enabled so that their menus open, with no action.
constexpr std::array<std::string_view, 5> kSubmenuCommands{"CCslCmd_View", "CCslCmd_ChMode", "CCslCmd_Slider",
                                                           "CCslCmd_ColorM", "CCslCmd_SelSet"};

}  // namespace

void CConsoleWin::ReadyMenus(LMenuBar& bar) {
  const LRec* root = m_state.Root();
  if (!root) return;
  for (std::string_view command : kSubmenuCommands) bar.EnableCommand(command);
  if (!m_list.SelectedChannels().empty()) bar.EnableCommand(kEditCommand);
  for (const SViewCommand& view : kViewCommands) {
    bar.EnableCommand(view.command);
    if (root->GetU8(view.field) != 0) bar.CheckCommand(view.command);
  }
  bar.EnableCommand(kCommandInputCommand);
  if (m_command_input_shown) bar.CheckCommand(kCommandInputCommand);
  const uint8_t all_modes = root->GetU8(kCslAllModes);
  for (const SModeCommand& mode : kModeCommands) {
    bar.EnableCommand(mode.command);
    // Any value past the four shared modes means each channel keeps its own.
    const bool individual = all_modes >= kAllModesPerChannel || all_modes == static_cast<uint8_t>(ChannelMode::kThru);
    if (mode.mode == all_modes || (mode.mode == 255 && individual)) bar.CheckCommand(mode.command);
  }
  for (const SMasterCommand& master : kMasterCommands) {
    bar.EnableCommand(master.command);
    if (master.type == m_master_type) bar.CheckCommand(master.command);
  }
  bar.EnableCommand(kSceneModeCommand);
  if (root->GetU8(kCslSceneDisplay) == 0) return;
  bar.CheckCommand(kSceneModeCommand);
  // The scene commands, while the scenes are shown.
  bar.EnableCommand(kRecordCommand, m_texts.GetString(kRecordTitle).View());
  ReadyFileMenus(bar);
}

bool CConsoleWin::DoCommand(const LMenuItem& item) {
  if (DoFileCommand(item)) return true;
  for (const SViewCommand& view : kViewCommands) {
    if (item.HasCommand(view.command)) return ToggleStateByte(view.field), true;
  }
  if (item.HasCommand(kCommandInputCommand)) return SetCommandInputShown(!m_command_input_shown), true;
  for (const SModeCommand& mode : kModeCommands) {
    if (item.HasCommand(mode.command)) return SetAllModes(mode.mode), true;
  }
  for (const SMasterCommand& master : kMasterCommands) {
    if (item.HasCommand(master.command)) return SetMasterType(master.type), true;
  }
  if (item.HasCommand(kSceneModeCommand)) return ToggleSceneDisplay(), true;
  if (item.HasCommand(kEditCommand)) return EditChannels(), true;
  if (item.HasCommand(kRecordCommand) && m_state.Root()->GetU8(kCslSceneDisplay) != 0) return RecordScene(), true;
  return false;
}

void CConsoleWin::ToggleStateByte(uint8_t field) {
  LRecRef state(m_state.Root());
  state.SetU8(this, field, m_state.Root()->GetU8(field) != 0 ? 0 : 1);
}

void CConsoleWin::SetAllModes(uint8_t mode) { LRecRef(m_state.Root()).SetU8(this, kCslAllModes, mode); }

void CConsoleWin::ToggleSceneDisplay() {
  const bool on = m_state.Root()->GetU8(kCslSceneDisplay) == 0;
  if (on && m_state.Root()->GetU8(kCslSingleView) != 0) {
    // Single view fades from bank 0: it starts with its levels and both
    // positions on the other side.
    m_banks.Refresh();
    SetPositions(0, 0);
  } else if (!on) {
    m_fader.Stop();
    SetPositions(CCslOutput::kUnity, CCslOutput::kUnity);
  }
  ShowPositions();
  LRecRef(m_state.Root()).SetU8(this, kCslSceneDisplay, on ? 1 : 0);
}

void CConsoleWin::RecordScene() {
  const int32_t made = m_scene_frame.CreateScene(VisibleGroup());
  if (made >= 0) LRecRef(m_state.Root()).SetI32(nullptr, kCslSelectedScene, made);
}

void CConsoleWin::EditChannels() {
  const std::vector<uint32_t> channels = m_list.SelectedChannels();
  if (channels.empty()) return;
  RunChannelEditDialog(this, this, this, m_context, VisibleGroup(), channels, m_last_edit);
}
