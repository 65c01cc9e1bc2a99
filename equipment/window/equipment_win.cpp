#include "equipment/window/equipment_win.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "foundation/files/file_ops.h"
#include "foundation/files/location.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/prefs/app_settings.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/window_menu_bar.h"

namespace {

// Items of EQPWIN.
constexpr uint32_t kNewSceneTitle = 1;
constexpr uint32_t kSceneModeTitle = 6;

constexpr char kCreateCommand[] = "CAppCmd_Create";
constexpr char kSceneModeCommand[] = "CEqpCmd_ScnMode";

constexpr uint32_t kReadBlock = 65536;

LWindowSpec EquipmentSpec(LHandler* manager) {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowMiniaturizable | kWindowResizable,
                                  kWindowLevelNormal),
                     std::make_shared<CWindowMenuBar>(manager, LResKey(CEquipmentWin::kMenuBarName)));
}

// The whole file at `location`, at most `limit` bytes; false when it cannot
// be read or is longer.
bool ReadWholeFile(const LStr& location, uint64_t limit, std::string& text) {
  LForkStrm file(location, 0, 0);
  if (!file.IsOpen()) return false;
  text.clear();
  std::string block(kReadBlock, '\0');
  for (;;) {
    const uint64_t got = file.Read({reinterpret_cast<uint8_t*>(block.data()), block.size()});
    text.append(block, 0, got);
    if (text.size() > limit) return false;
    if (got < block.size()) break;
  }
  return file.Error() == 0;
}

// The first file named `name` in `node`'s entries, its own before those of
// its folders (the equipment menus list files by name, sub-folders as
// submenus); empty when there is none.
LStr FindInTree(const LStr& folder, const LFolderNode& node, std::string_view name) {
  for (const auto& child : node.children) {
    if (!child->IsFolder() && child->name.View() == name) return JoinPath(folder, name);
  }
  for (const auto& child : node.children) {
    if (!child->IsFolder()) continue;
    LStr found = FindInTree(JoinPath(folder, child->name.View()), *child, name);
    if (!found.IsEmpty()) return found;
  }
  return LStr();
}

bool IsReadableFile(const LStr& location) {
  if (location.IsEmpty()) return false;
  LForkStrm file(location, 0, 0);
  return file.IsOpen();
}

// The largest value of a control of `count` channels: one byte, or 16 bits
// for two and more (a wider value would not fit the undo records and the
// player's 16-bit levels).
uint32_t ControlMax(uint16_t count) { return count < 2 ? 255u : 65535u; }

}  // namespace

CEquipmentWin::CEquipmentWin(LHandler* manager, LPane* window_parent, LAsyncHost& host, CEqDriver& driver,
                             const LNodeTree& definition, std::string_view definition_name)
    : CModuleWin(manager, window_parent, EquipmentSpec(manager), &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_undo(kUndoBytes),
      m_definition_name(definition_name),
      m_profile(definition, 1),
      m_set(host, CEqCtlChannelMap(definition), CAppSettings::Instance()),
      m_runner(nullptr, host, m_set),
      m_engine(host, m_set, m_profile),
      m_merge(LRec::Create(&EqMergeSetSchema())),
      m_list(this, this, driver, m_set, m_profile, &m_runner, *m_merge.Root()),
      m_scene_list(this, this, m_set) {
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  m_scene_list.ChangeState(LPaneState::kHide);
  const SEqpLastSettings& last = LastSettings();
  m_percent = std::clamp(last.percent, 0, 2);
  m_entry_mode = std::max(last.entry_mode, 0);
  m_pad_place = last.pad_place;
  m_engine.SetEnabled(m_fx_use);
  m_runner.SetLfoEnabled(m_lfo_use);
  // Each channel-map entry is named by the first named control on its channel.
  for (const CEqChannelEntry& entry : m_set.ChannelMap().Entries()) {
    LStr name;
    for (size_t k = 0; k < m_profile.ControlCount() && name.IsEmpty(); ++k) {
      if (m_profile.ControlChannel(k) == entry.channel) name = m_profile.ControlName(k);
    }
    m_control_names.push_back(name);
  }
  if (m_merge.Root()) SyncControlRecords(*m_merge.Root(), m_control_names);
  m_merge.AddListener(this, &OnMergeChange);
  m_set.AddListener(this, &OnSetChange);
  m_playback = std::make_unique<CEqPlayback>(m_driver, &m_runner, &m_engine);
  m_driver.AddViewListener(this, &OnView);
  LStrListResRef layout;
  layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  PlaceWindow(kDefaultPlace);
  SetLayout(layout, LLayoutMode::kLive);
  Relayout();
  // A new window holds one instrument, at the first address, aimed at the
  // middle of its pan and tilt ranges.
  m_set.AddInstrument(nullptr, -1, 1);
  SetPanTilt(0.5, 0.5);
  ApplyMergeTable();
  m_set.SetModified(false);
}

CEquipmentWin::~CEquipmentWin() {
  m_set.RemoveListener(this, &OnSetChange);
  m_merge.RemoveListener(this, &OnMergeChange);
  m_driver.RemoveViewListener(this, &OnView);
  m_playback.reset();
}

bool CEquipmentWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  if (!args.host) return false;
  const LStr location = FindDefinition(args.name);
  if (location.IsEmpty()) return false;
  std::string text;
  if (!ReadWholeFile(location, kMaxDefinitionBytes, text)) return false;
  LNodeTree tree;
  if (!ParseDefinitionText(text, tree)) return false;
  auto driver = std::make_unique<CEqDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CEquipmentWin>(&args.manager, args.window_parent, *args.host, *driver,
                                                 tree, args.name);
  parts.driver = std::move(driver);
  return true;
}

LStr CEquipmentWin::FindDefinition(std::string_view name) {
  if (name.empty()) return LStr();
  const LStr given = name.starts_with("file://") ? LStr(name) : LocationFromPath(name);
  if (IsReadableFile(given)) return given;
  // A bare name inside the equipment folders; a name that reaches outside
  // them is not looked up there.
  if (name.find('/') != std::string_view::npos || name == "." || name == "..") return LStr();
  for (const LStr& folder : {GetSharedSupportPath("Equipments"), GetAdditionEquipmentsFolder()}) {
    if (folder.IsEmpty()) continue;
    const LStr inside = JoinPath(folder, name);
    if (IsReadableFile(inside)) return inside;
    LFolderNode tree;
    ScanFolderTree(folder, tree);
    const LStr nested = FindInTree(folder, tree, name);
    if (IsReadableFile(nested)) return nested;
  }
  return LStr();
}

SEqpLastSettings& CEquipmentWin::LastSettings() noexcept {
  static SEqpLastSettings settings;
  return settings;
}

void CEquipmentWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                  uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  m_equipment_id = LStr(name);
  m_scene_list.SetCueTarget(key_name, name, static_cast<int32_t>(kKind));
}

void CEquipmentWin::RunOp(std::string_view operation) {
  if (!m_scene_mode) return;
  for (size_t s = 0; s < m_set.SceneCount(); ++s) {
    if (m_set.Scene(s)->Name().View() == operation) {
      m_scene_list.SelectSceneRow(static_cast<int32_t>(s));
      PlayScene(static_cast<int32_t>(s));
      return;
    }
  }
}

void CEquipmentWin::PlayScene(int32_t scene) {
  m_runner.StartScene(scene);
  if (scene >= 0 && static_cast<size_t>(scene) < m_set.SceneCount()) m_engine.StartScene(static_cast<size_t>(scene));
}

void CEquipmentWin::SetSceneMode(bool on) {
  if (on == m_scene_mode) return;
  m_scene_mode = on;
  m_scene_list.ChangeState(on ? LPaneState::kShow : LPaneState::kHide);
  Relayout();
}

bool CEquipmentWin::SetControlValue(size_t unit, size_t control, uint32_t value) {
  const int32_t entry = m_list.EntryOfControl(control);
  if (!m_set.Instrument(unit) || entry < 0) return false;
  m_list.Values().WriteValue(unit, static_cast<size_t>(entry), value);
  return true;
}

uint32_t CEquipmentWin::ControlValue(size_t unit, size_t control) {
  const int32_t entry = m_list.EntryOfControl(control);
  return entry < 0 ? 0 : m_list.Values().Value(unit, static_cast<size_t>(entry));
}

void CEquipmentWin::SetPanTilt(double x, double y) {
  const int32_t pan = m_profile.FindPan();
  const int32_t tilt = m_profile.FindTilt();
  if (pan < 0 || tilt < 0) return;
  const auto scaled = [&](int32_t control, double fraction) {
    const uint32_t max = ControlMax(m_profile.ControlChannelCount(static_cast<size_t>(control)));
    const double value = std::round(static_cast<double>(max) * fraction);
    return static_cast<uint32_t>(std::clamp(value, 0.0, static_cast<double>(max)));
  };
  for (size_t u = 0; u < m_set.InstrumentCount(); ++u) {
    SetControlValue(u, static_cast<size_t>(pan), scaled(pan, x));
    SetControlValue(u, static_cast<size_t>(tilt), scaled(tilt, y));
  }
}

uint8_t CEquipmentWin::MergeMode(std::string_view control) const {
  return m_merge.Root() ? ControlMergeMode(*m_merge.Root(), control) : 0;
}

void CEquipmentWin::ApplyMergeTable() {
  if (!m_merge.Root() || m_list.PassThrough()) return;
  const std::array<CEqSlotMerge, 512> table = BuildChannelTable(m_control_names, *m_merge.Root(), m_set);
  m_driver.SetSlotTable(table);
}

LRecPtr CEquipmentWin::CopyMergeRecord() const {
  if (!m_merge.Root()) return nullptr;
  LGrowBuffer<uint8_t> bytes;
  {
    LMemStrm stream(bytes);
    LRec::WriteChunkTop(stream, m_merge.Root());
  }
  return LRec::ReadFromBytes({bytes.Data(), bytes.Capacity()});
}

void CEquipmentWin::TakeMergeRecord(const LRec& loaded) {
  LGrowBuffer<uint8_t> bytes;
  {
    LMemStrm stream(bytes);
    LRec::WriteChunkTop(stream, &loaded);
  }
  LMemStrm stream(std::span<const uint8_t>(bytes.Data(), bytes.Capacity()));
  LRec::ReadNextChunkFromStream(stream, m_merge);
  if (m_merge.Root()) SyncControlRecords(*m_merge.Root(), m_control_names);
  ApplyMergeTable();
}

void CEquipmentWin::OnSetChange(void* context, uint32_t code, int32_t, int32_t, int32_t, int32_t) {
  switch (code) {
    case kEqInstrumentAdded:
    case kEqInstrumentRemoved:
    case kEqInstrumentMoved:
    case kEqInstrumentsReordered:
      static_cast<CEquipmentWin*>(context)->ApplyMergeTable();
      break;
    default:
      break;
  }
}

void CEquipmentWin::OnMergeChange(void* context, LRecChange&) {
  static_cast<CEquipmentWin*>(context)->ApplyMergeTable();
}

void CEquipmentWin::SetEngineVars(LLayoutScript& engine) {
  CModuleWin::SetEngineVars(engine);
  engine.SetVar("scenemode", m_scene_mode ? 1 : 0);
}

void CEquipmentWin::SendLevels() {
  m_list.SetUpDriver();
  ApplyMergeTable();
}

void CEquipmentWin::OnView(void* context, bool is_input, const CDmxFrame& frame) {
  auto& self = *static_cast<CEquipmentWin*>(context);
  if (is_input != self.m_monitor) return;
  if (frame.Length() > 0 && frame.StartCode() != 0) return;
  // The lists that show the levels take them from here once they exist.
}

void CEquipmentWin::ReadyMenus(LMenuBar& bar) {
  if (m_scene_mode && m_set.InstrumentCount() > 0)
    bar.EnableCommand(kCreateCommand, m_texts.GetString(kNewSceneTitle).View());
  bar.EnableCommand(kSceneModeCommand, m_texts.GetString(kSceneModeTitle).View());
  if (m_scene_mode) bar.CheckCommand(kSceneModeCommand);
  ReadyFileMenus(bar);
  ReadyCommandMenus(bar);
  ReadyMotionMenus(bar);
  if (m_scene_mode) m_scene_list.ReadyMenus(bar);
}

bool CEquipmentWin::DoMenuItem(const LMenuItem& item) {
  if (item.HasCommand(kSceneModeCommand)) return SetSceneMode(!m_scene_mode), true;
  if (item.HasCommand(kCreateCommand)) return NewSceneFromLevels(), true;
  if (DoFileMenuItem(item)) return true;
  if (DoCommandMenuItem(item)) return true;
  if (DoMotionMenuItem(item)) return true;
  return m_scene_mode && m_scene_list.DoCommand(item);
}

LMessage CEquipmentWin::Handle(const LMessage& in) {
  if (m_undo.Handle(in)) return LMessage::Empty();
  if (HandleMotion(in)) return LMessage::Empty();
  if (HandleSelectionSets(in)) return LMessage::Empty();
  if (in.Is(CEqScnList_Select) && in.Origin() == &m_scene_list) {
    PlayScene(m_scene_list.SelectedRow());
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (DoMenuItem(*item)) return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}
