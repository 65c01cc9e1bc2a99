#include "app/application.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_set>

#include "cuesheet/timecode/mtc_reader_frame.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "cuesheet/timecode/tc_reader_frame.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "engine/modules/module_win.h"
#include "engine/modules/patch_conv_req.h"
#include "engine/timecode/audio_tc_sync_src.h"
#include "engine/timecode/mtc_sync_src.h"
#include "equipment/window/equipment_win.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/files/file_problem.h"
#include "foundation/files/location.h"
#include "foundation/log.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/ext_cmd.h"
#include "foundation/text/numbers.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/system/beep.h"
#include "platform/system/nested_loop.h"
#include "remote/artnet/artnet_port.h"
#include "remote/sacn/sacn_port.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_sender.h"
#include "remote/osc/osc_server_dlg.h"
#include "platform/input/cursor.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/view_prefs.h"
#include "ui/dialogs/view_prefs_dlg.h"
#include "ui/files/file_dialog.h"
#include "ui/frames/frame.h"
#include "ui/menus/equipment_menu.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_key_dialog.h"
#include "ui/menus/menu_key_reg.h"
#include "ui/windows/window.h"

namespace {

CApplication* g_instance = nullptr;

QV_COMMAND(CAppCmd_MenuKey);
QV_COMMAND(cUseOscIn);

CApplication::OscDialogRunner g_osc_dialog_runner = nullptr;
CApplication::ProcessEnd g_process_end = nullptr;

// The module kinds the add commands of the Add menu make; plug-ins (22) and
// equipment (23) have commands of their own.
constexpr uint32_t kLastMenuKind = 21;

bool IsDialogOpen() {
  for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
    if (window->Kind() == LWindowSpec::kDialog && window->IsVisible()) return true;
  }
  return false;
}

// Help > Help: no help book is installed, and the user hears so instead of
// nothing (as the desktop says of a program without help).
constexpr char kNoHelpTexts[] = "NOHELP";  // string 0: the message

void SayNoHelpInstalled(LHandler* owner) {
  LStrListResRef texts;
  texts.Open(LResKey(kNoHelpTexts), nullptr, kResTypeStrings);
  CSimpleMessageDialog dialog(owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle)));
  dialog.Run(texts.GetString(0).View(), 0, false);
}

std::string Numbered(std::string_view stem, size_t index) { return std::string(stem) + std::to_string(index); }

// The windows' stacking in "common/plom": "window0" the front one's title,
// "window1" the next behind it...
constexpr char kWindowOrderNode[] = "winorder";
std::string WindowOrderKey(size_t index) { return Numbered("window", index); }

// The children of `parent` named `stem` and a number ("module3"), in the
// order of their numbers; a gap in the numbering skips nothing.
std::vector<std::string> NumberedChildren(const LPrefNode& parent, std::string_view stem) {
  std::vector<std::pair<unsigned long, std::string>> found;
  for (std::string& name : parent.ChildNames()) {
    if (!name.starts_with(stem)) continue;
    const std::string_view digits = std::string_view(name).substr(stem.size());
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const LNumScan<unsigned long> number = ScanULong(digits);
    found.emplace_back(number.value, std::move(name));
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& entry : found) names.push_back(std::move(entry.second));
  return names;
}

// The copy of `node` and what lies below it, each node once and no deeper
// than `depth` levels; false when something was left out.
bool ReadCopy(SPrefCopy& copy, const LPrefNode& node, std::unordered_set<uint32_t>& seen, size_t depth) {
  copy.values.clear();
  copy.children.clear();
  node.EnumValues([&](std::string_view key) {
    std::vector<uint8_t> bytes;
    uint32_t length = 0;
    if (node.GetBlob(key, nullptr, length) || length > 0) {
      bytes.resize(length);
      uint32_t got = length;
      if (length > 0) node.GetBlob(key, bytes.data(), got);
      bytes.resize(got);
    }
    copy.values.emplace_back(std::string(key), std::move(bytes));
    return true;
  });
  bool whole = true;
  for (const std::string& name : node.ChildNames()) {
    LPrefNode child(const_cast<LPrefNode&>(node), name, LPrefOpen::kFindOnly);
    if (!child.IsOpen()) continue;
    if (depth == 0 || !seen.insert(child.NodeNumber()).second) {
      whole = false;
      continue;
    }
    copy.children.emplace_back();
    copy.children.back().name = name;
    whole = ReadCopy(copy.children.back(), child, seen, depth - 1) && whole;
  }
  return whole;
}

bool HoldsCommand(const LMenu& menu, std::string_view command) {
  for (uint32_t index = 0; index < menu.Count(); ++index) {
    if (menu.ItemAt(index)->HasCommand(command)) return true;
  }
  return false;
}

// Whether the last write of the preferences failed: a stop signal and the
// quit after it each write them, and a failure that goes on is said once.
bool g_prefs_write_failed = false;

// Opens the preference file and runs `work` on its store; the file is closed
// afterwards (written back when writing). A file that cannot be read is
// reported by the preference file itself, once.
template <typename Work>
void WithPrefFile(LPrefFile::Mode mode, Work work) {
  LPrefFile file;
  file.Open(kPrefFileName, mode);
  if (!file.IsOpen()) return;
  work(file.Store());
  const bool failed = file.Close() != 0;
  if (mode != LPrefFile::Mode::kWrite) return;
  if (failed && !g_prefs_write_failed) LogLine("The preferences could not be written");
  g_prefs_write_failed = failed;
}

}  // namespace

bool SPrefCopy::Read(const LPrefNode& node) {
  std::unordered_set<uint32_t> seen{node.NodeNumber()};
  return ReadCopy(*this, node, seen, kMaxDepth);
}

void SPrefCopy::Write(LPrefNode& node) const {
  for (const auto& [key, bytes] : values) node.PutBlob(key, bytes);
  for (const SPrefCopy& copy : children) {
    LPrefNode child(node, copy.name);
    copy.Write(child);
  }
}

CApplication::CApplication(platform::EventLoop& loop, const SSyncBackends& sync_backends) {
  g_instance = this;
  m_main_loop = std::make_unique<CMainLoopBase>(this, loop);
  // Menu commands go to the key window's focused pane; timers and nested
  // modal steps know the modal window; coalesced wheel events find the
  // window under them; the cursor follows the window under the pointer and
  // rests while a menu is open or a drag is active.
  LWindow::InstallCommandTargetQuery(*m_main_loop);
  LWindow::InstallModalWindowQuery(*m_main_loop);
  LWindow::InstallWheelWindowQuery(*m_main_loop);
  LWindow::InstallCursorQueries(*m_main_loop);
  m_worker = std::make_unique<LRunLoopThread>(&m_main_loop->Loop());
  if (!m_worker->IsRunning()) LogLine("The engine's worker thread could not be started");
  m_settings = std::make_unique<CAppSettings>();
  WithPrefFile(LPrefFile::Mode::kRead, [&](LPrefStore& store) { m_settings->Load(store); });
  CViewPrefs::Instance().SetStore(m_settings->Root()->GetNested(kSetViewPrefs));
  m_menu_keys = std::make_unique<CMenuKeyReg>(this);
  UseMenuKeyDialogs(*m_menu_keys, this);
  m_osc_hub = std::make_unique<COscInHub>(m_worker.get());
  m_osc_receiver = std::make_unique<COscReceiver>(this, m_worker.get(), m_osc_hub.get());
  // Its "sent" notes come on the worker: nobody above it listens to them.
  m_osc_sender = std::make_unique<COSCSender_UDP>(nullptr, m_worker.get());
  PublishOscObjects(m_osc_hub.get(), m_osc_receiver.get(), m_osc_sender.get());
  m_artnet_port = std::make_unique<CArtNetPort>(this, m_worker.get());
  m_artnet_rcv_mode = std::make_unique<CNetRcvMode>(m_artnet_port.get(), &g_artnet_rcv_mode);
  m_sacn_port = std::make_unique<CSacnPortHolder>(this, m_worker.get(), m_settings.get(), loop);
  m_modules = std::make_unique<CModuleMgr>(this, m_worker.get());
  m_modules->BuildSyncSources(sync_backends);
  // An Equipment module of a set-up read from a document whose definition
  // does not read: said, and the user may choose another; else it is kept.
  m_modules->SetRefusedModuleHandler(
      [this](size_t flow, uint32_t kind, std::string_view name, uint32_t suffix) -> CModuleWin* {
        return kind == kModuleKindEquipment ? ChooseOtherDefinition(flow, name, suffix, nullptr) : nullptr;
      });
  m_flow_chart = std::make_unique<CFlowChartWin>(this, *m_modules);
  m_modules->SetWindowParent(m_flow_chart.get());
  const CSyncSourceSet& sources = m_modules->SyncSources();
  m_smpte_reader = std::make_unique<CSmpteReaderWin>(
      this, m_flow_chart.get(), m_worker.get(),
      dynamic_cast<CAudioTcSyncSrc*>(sources.Get(CSyncSourceSet::kAudioTimecode)));
  m_mtc_reader = std::make_unique<CMtcReaderWin>(this, m_flow_chart.get(), m_worker.get(),
                                                 dynamic_cast<CMtcSyncSrc*>(sources.Get(CSyncSourceSet::kMidiTimecode)));
}

CApplication::~CApplication() {
  // Before the first open nothing was read, so the state is not the user's:
  // writing it would wipe the stored flows and modules.
  if (m_opened) WithPrefFile(LPrefFile::Mode::kWrite, [&](LPrefStore& store) { WritePrefs(store); });
  m_view_prefs.reset();
  // Its player runs the modules' operations: before them.
  m_cue_sheet.reset();
  // Before the module manager, which owns their sources.
  m_mtc_reader.reset();
  m_smpte_reader.reset();
  m_modules->RemoveAllFlows();
  m_modules->SetWindowParent(nullptr);
  m_flow_chart.reset();
  m_modules.reset();
  m_sacn_port.reset();
  if (g_artnet_rcv_mode == m_artnet_rcv_mode.get()) g_artnet_rcv_mode = nullptr;
  m_artnet_rcv_mode.reset();
  m_artnet_port.reset();
  PublishOscObjects(nullptr, nullptr, nullptr);
  m_osc_sender.reset();
  m_osc_receiver.reset();
  m_osc_hub.reset();
  m_menu_keys.reset();
  CViewPrefs::Instance().SetStore(nullptr);
  m_settings.reset();
  m_worker.reset();
  m_main_loop.reset();
  if (g_instance == this) g_instance = nullptr;
}

CApplication* CApplication::Instance() noexcept { return g_instance; }

void CApplication::FirstOpen() {
  if (m_opened) return;
  m_opened = true;
  WithPrefFile(LPrefFile::Mode::kRead, [&](LPrefStore& store) { ReadPrefs(store); });
  if (m_settings->Root()->GetU8(kSetOsus) != 0) {
    const uint32_t port = m_settings->Root()->GetU32(kSetOspt);
    if (port >= COscServerDlg::kMinPort && port <= COscServerDlg::kMaxPort &&
        m_osc_receiver->Open(static_cast<uint16_t>(port)) != 0) {
      LogLine("OSC input could not be started on port " + std::to_string(port));
    }
  }
  m_osc_sender->Open();
  if (m_modules->FlowCount() == 0) m_modules->AddInterface(0);
  CModuleWin* default_module = nullptr;
  if (m_modules->FlowCount() == 1 && m_modules->Flow(0).chain.Count() == 0 &&
      CreateModule(0, kModuleKindMonitor, {}, 0, nullptr) >= 0) {
    default_module = m_modules->Flow(0).chain.At(0).window.get();
  }
  // The windows stored as stacked show now, back to front, so that they
  // stand as they stood: one opened over another's body (never over its
  // title bar) stays in front of it. The Flow chart, when they do not name
  // it, comes in front of the modules.
  bool chart_shown = false;
  for (auto title = m_window_order.rbegin(); title != m_window_order.rend(); ++title) {
    for (LWindow* window = LWindow::Next(nullptr); window; window = LWindow::Next(window)) {
      if (window->Kind() != LWindowSpec::kModule || window->IsVisible() || window->GetTitle() != *title) continue;
      LFrame* const frame = window->GetFrame();
      if (frame == m_flow_chart.get()) chart_shown = true;
      if (frame) frame->SelectWindow();
      break;
    }
  }
  // A window held back that the walk missed still shows.
  for (size_t flow = 0; flow < m_modules->FlowCount(); ++flow) {
    const CModuleChain& chain = m_modules->Flow(flow).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      CModuleWin* const window = chain.At(position).window.get();
      if (window && window->Window() && !window->Window()->IsVisible()) window->SelectWindow();
    }
  }
  m_window_order.clear();
  if (!chart_shown) {
    m_flow_chart->ShowWindow();
    m_flow_chart->SelectWindow();
  }
  // A first start shows its default Monitor in front of the Flow chart.
  if (default_module && m_active_window.IsEmpty()) default_module->SelectWindow();
  if (!m_active_window.IsEmpty()) {
    for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
      if (window->GetTitle() == m_active_window) {
        if (LFrame* frame = window->GetFrame()) frame->SelectWindow();
        break;
      }
    }
  }
}

int32_t CApplication::CreateModule(size_t flow, uint32_t kind, std::string_view name, uint32_t suffix,
                                   LPrefNode* param) {
  CModuleWin* window = nullptr;
  const int32_t position = m_modules->AddModule(flow, kind, name, suffix, &window, param == nullptr);
  if (position < 0 || !window) return position;
  if (param) {
    window->ReadKeys(*param);
    // A window the stored stacking names shows when FirstOpen brings it back.
    const LStr title = window->Window() ? window->Window()->GetTitle() : LStr();
    if (std::find(m_window_order.begin(), m_window_order.end(), title) != m_window_order.end()) return position;
  } else {
    window->PlaceBesideOthers();
  }
  window->SelectWindow();
  return position;
}

bool CApplication::AddModuleFromMenu(uint32_t kind, std::string_view name) {
  if (m_modules->FlowCount() == 0) return false;
  const int32_t selected = m_flow_chart ? m_flow_chart->FocusedFlow() : -1;
  const size_t flow =
      selected > 0 && static_cast<size_t>(selected) < m_modules->FlowCount() ? static_cast<size_t>(selected) : 0;
  return CreateModule(flow, kind, name, 0, nullptr) >= 0;
}

CCueSheetWin& CApplication::ShowCueSheet(LPrefNode* keys) {
  if (!m_cue_sheet) {
    m_cue_sheet = std::make_unique<CCueSheetWin>(this, m_flow_chart.get(), m_worker.get(), m_modules.get(),
                                                 &m_modules->SyncSources());
  }
  if (keys) m_cue_sheet->ReadKeys(*keys);
  m_cue_sheet->SelectWindow();
  return *m_cue_sheet;
}

void CApplication::OpenFile(const LStr& location) {
  // A file that cannot be read at all (missing, forbidden, a folder) is said
  // once, by its path and the system's reason: no module is asked.
  if (!ReadProblem(location).empty()) {
    ShowFileOpenError(this, nullptr, location);
    return;
  }
  // A cue sheet that does not open is said by the cue sheet itself.
  if (CCueSheetWin::IsCueSheetFile(location)) {
    ShowCueSheet().OpenFile(location);
    return;
  }
  if (m_modules->OfferFile(location)) return;
  // No module of the set-up opens documents of this kind: said, not dropped silently.
  LogLine("No module opens " + DisplayLocation(location));
}

void CApplication::OpenHandedOver(std::vector<std::string> paths) {
  m_handed_over.push_back(std::move(paths));
  m_hand_over_timer.Start(0, kTimerModalAware);
}

void CApplication::RouteToPatchBay(CPatchConvReq& request) {
  auto* const requester = dynamic_cast<CModuleWin*>(request.requester);
  const CModuleMgr::Place place = requester ? m_modules->FindWindow(requester) : CModuleMgr::Place{};
  if (!place.IsFound()) return;
  const auto flow = static_cast<size_t>(place.flow);
  const size_t next = static_cast<size_t>(place.position) + 1;
  CModuleChain& chain = m_modules->Flow(flow).chain;
  CModuleWin* target = nullptr;
  if (next < chain.Count() && chain.At(next).key_name.View() == ModuleTypeName(kModuleKindPatch)) {
    target = chain.At(next).window.get();
  } else if (request.mode == CPatchConvReq::kPut && request.create) {
    CModuleWin* made = nullptr;
    const int32_t at = m_modules->AddModule(flow, kModuleKindPatch, {}, 0, &made, false);
    if (at < 0 || !made) return;
    m_modules->MoveModule(flow, flow, static_cast<size_t>(at), next);
    made->ShowWindow();  // behind the requester, which is in front
    target = made;
  }
  auto* const pairs = dynamic_cast<CPatchPairTarget*>(target);
  if (!pairs) return;
  if (request.mode == CPatchConvReq::kPut) {
    pairs->PutPairs(request.pairs);
  } else if (request.mode == CPatchConvReq::kGet) {
    request.pairs = pairs->GetPairs();
  }
}

void CApplication::ReadPrefs(LPrefNode& store) {
  {
    LPrefNode timings(store, "devprmreg", LPrefOpen::kFindOnly);
    if (timings.IsOpen()) m_modules->IfcTimings().ReadPrefs(timings);
  }
  {
    LPrefNode common(store, "common", LPrefOpen::kFindOnly);
    LPrefNode plom(common, "plom", LPrefOpen::kFindOnly);
    plom.GetString("actvwin", m_active_window);
    m_window_order.clear();
    LPrefNode order(plom, kWindowOrderNode, LPrefOpen::kFindOnly);
    LStr title;
    while (order.IsOpen() && order.GetString(WindowOrderKey(m_window_order.size()), title)) {
      m_window_order.push_back(title);
    }
    SLastUsedValues& v = m_last_used;
    v.up_delay = plom.GetNum("lastupdelaytime", v.up_delay);
    v.up_fade = plom.GetNum("lastupfadetime", v.up_fade);
    v.down_delay = plom.GetNum("lastdowndelaytime", v.down_delay);
    v.down_fade = plom.GetNum("lastdownfadetime", v.down_fade);
    v.wait = plom.GetNum("lastwaittime", v.wait);
    v.chase_rate = plom.GetNum("lastchaserate", v.chase_rate);
    v.chase_fade = plom.GetInt("lastchasefade", v.chase_fade);
    v.chase_fade_in = plom.GetNum("lastchasefadein", v.chase_fade_in);
    v.chase_fade_out = plom.GetNum("lastchasefadeout", v.chase_fade_out);
    v.chase_direction = plom.GetInt("lastchasedir", v.chase_direction);
    LoadModuleGroups(common);
  }
  {
    LPrefNode reader(store, "tcr", LPrefOpen::kFindOnly);
    if (reader.IsOpen() && m_smpte_reader) m_smpte_reader->ReadKeys(reader);
  }
  {
    LPrefNode reader(store, "mtcr", LPrefOpen::kFindOnly);
    if (reader.IsOpen() && m_mtc_reader) m_mtc_reader->ReadKeys(reader);
  }
  {
    LPrefNode flow_chart(store, "flowchart", LPrefOpen::kFindOnly);
    if (flow_chart.IsOpen()) m_flow_chart->ReadKeys(flow_chart);
  }
  {
    LPrefNode cue_sheet(store, kCueSheetPrefNode, LPrefOpen::kFindOnly);
    if (cue_sheet.IsOpen()) ShowCueSheet(&cue_sheet);
  }
  m_menu_keys->Load(store);
  if (m_modules->FlowCount() != 0) return;
  LPrefNode flows(store, "flows", LPrefOpen::kFindOnly);
  if (!flows.IsOpen()) {
    // An older file: one flow whose modules sit at the top of the tree.
    LPrefNode modules(store, "modules", LPrefOpen::kFindOnly);
    if (m_modules->AddInterface(0) && modules.IsOpen()) ReadModules(0, modules);
    return;
  }
  size_t opened = 0;
  for (const std::string& name : NumberedChildren(flows, "flow")) {
    LPrefNode flow(flows, name, LPrefOpen::kFindOnly);
    if (!flow.IsOpen()) continue;
    if (opened == kMaxFlowsRead) {
      m_untouched_flows.push_back(name);
      continue;
    }
    if (!m_modules->AddInterface(opened)) break;
    LStr device;
    flow.GetString("devid", device);
    if (!device.IsEmpty()) m_modules->SetFlowDevice(opened, device.View());
    LPrefNode modules(flow, "modules", LPrefOpen::kFindOnly);
    if (modules.IsOpen()) ReadModules(opened, modules);
    ++opened;
  }
  if (!m_untouched_flows.empty()) {
    LogLine("The preferences hold " + std::to_string(opened + m_untouched_flows.size()) + " flows: the first " +
            std::to_string(opened) + " are opened, the other " + std::to_string(m_untouched_flows.size()) +
            " are left in the file as they are");
  }
}

void CApplication::ReadModules(size_t flow, LPrefNode& modules) {
  const uint64_t serial = m_modules->Flow(flow).serial;
  size_t index = 0;
  size_t beyond = 0;
  for (const std::string& module_name : NumberedChildren(modules, "module")) {
    LPrefNode module(modules, module_name, LPrefOpen::kFindOnly);
    if (!module.IsOpen()) continue;
    const size_t position = index++;
    if (position >= kMaxModulesRead) {
      ++beyond;
    } else {
      LStr kind_name;
      LStr name;
      module.GetString("kind", kind_name);
      module.GetString("subid", name);
      const long suffix = module.GetInt("suffix", 0);
      const uint32_t kind = ModuleTypeFromName(kind_name.View());
      LPrefNode param(module, "param", LPrefOpen::kFindOnly);
      const uint32_t first_suffix = suffix < 0 ? 0u : static_cast<uint32_t>(suffix);
      if (CreateModule(flow, kind, name.View(), first_suffix, &param) >= 0) continue;
      if (kind == kModuleKindEquipment && ChooseOtherDefinition(flow, name.View(), first_suffix, &param)) continue;
    }
    // Refused, or past the limit: kept as read, to be written back at its place.
    SKeptEntry kept;
    kept.flow = serial;
    kept.position = position;
    if (!kept.node.Read(module)) LogLine("The stored module " + module_name + " is damaged: part of it is left out");
    m_kept.push_back(std::move(kept));
  }
  if (beyond > 0) {
    LogLine("A stored flow holds " + std::to_string(index) + " modules: the first " +
            std::to_string(kMaxModulesRead) + " are opened, the other " + std::to_string(beyond) +
            " are kept as stored");
  }
}

CModuleWin* CApplication::ChooseOtherDefinition(size_t flow, std::string_view name, uint32_t suffix,
                                                LPrefNode* param) {
  const LStr module = FormatModuleName(name, suffix);
  std::string definition(name);
  for (;;) {
    const std::string text = CEquipmentWin::DefinitionProblemText(definition, module.View());
    if (text.empty()) return nullptr;  // the definition reads: the module was refused for another reason
    CSimpleMessageDialog question(this, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle)));
    if (question.Run(text, 0, true) != CSimpleMessageDialog::kAnswerOk) return nullptr;
    LOpenDialog panel;
    const LStr folder = GetAdditionEquipmentsFolder();
    if (!folder.IsEmpty()) panel.SetDefaultPath(folder);
    panel.Run(0);
    if (!panel.WasAccepted() || panel.GetPath().IsEmpty()) return nullptr;
    // A definition of the equipment folders keeps its bare name, as the
    // equipment menus give it; any other is named by its location.
    const std::string file_name = GetPathFileName(panel.GetPath());
    const bool in_folders = CEquipmentWin::FindDefinition(file_name).View() == panel.GetPath().View();
    definition = in_folders ? file_name : std::string(panel.GetPath().View());
    // At the end of the flow, as the set-up's other modules are read.
    CModuleWin* window = nullptr;
    if (m_modules->AddModule(flow, kModuleKindEquipment, definition, suffix, &window, false) >= 0 && window) {
      if (param) window->ReadKeys(*param);
      window->SelectWindow();
      return window;
    }
  }
}

void CApplication::WritePrefs(LPrefNode& store) {
  if (m_cue_sheet) {
    LPrefNode cue_sheet(store, kCueSheetPrefNode);
    m_cue_sheet->WriteKeys(cue_sheet);
  } else {
    store.RemoveChild(kCueSheetPrefNode);
  }
  {
    LPrefNode common(store, "common");
    LPrefNode plom(common, "plom");
    plom.PutString("actvwin", m_active_window.View());
    // How the windows stand, front to back: a start brings it back.
    plom.RemoveChild(kWindowOrderNode);
    LPrefNode order(plom, kWindowOrderNode);
    size_t stacked = 0;
    for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
      if (window->Kind() == LWindowSpec::kModule) order.PutString(WindowOrderKey(stacked++), window->GetTitle().View());
    }
    const SLastUsedValues& v = m_last_used;
    plom.PutNum("lastupdelaytime", v.up_delay);
    plom.PutNum("lastupfadetime", v.up_fade);
    plom.PutNum("lastdowndelaytime", v.down_delay);
    plom.PutNum("lastdownfadetime", v.down_fade);
    plom.PutNum("lastwaittime", v.wait);
    plom.PutNum("lastchaserate", v.chase_rate);
    plom.PutInt("lastchasefade", v.chase_fade);
    plom.PutNum("lastchasefadein", v.chase_fade_in);
    plom.PutNum("lastchasefadeout", v.chase_fade_out);
    plom.PutInt("lastchasedir", v.chase_direction);
    SaveModuleGroups(common);
  }
  {
    LPrefNode flow_chart(store, "flowchart");
    m_flow_chart->WriteKeys(flow_chart);
  }
  if (m_smpte_reader) {
    LPrefNode reader(store, "tcr");
    m_smpte_reader->WriteKeys(reader);
  }
  if (m_mtc_reader) {
    LPrefNode reader(store, "mtcr");
    m_mtc_reader->WriteKeys(reader);
  }
  {
    // Everything under "flows" goes but the flows left as they were read.
    LPrefNode flows(store, "flows");
    const std::unordered_set<std::string> untouched(m_untouched_flows.begin(), m_untouched_flows.end());
    for (const std::string& name : flows.ChildNames()) {
      if (!untouched.contains(name)) flows.RemoveChild(name);
    }
    size_t number = 0;
    for (size_t index = 0; index < m_modules->FlowCount(); ++index, ++number) {
      while (untouched.contains(Numbered("flow", number))) ++number;
      LPrefNode flow(flows, Numbered("flow", number));
      flow.PutString("devid", m_modules->Flow(index).name.View());
      LPrefNode modules(flow, "modules");
      WriteModules(index, modules);
    }
  }
  {
    store.RemoveChild("devprmreg");
    LPrefNode timings(store, "devprmreg");
    m_modules->IfcTimings().WritePrefs(timings);
  }
  m_menu_keys->Save(store);
  m_settings->Save(store);
}

void CApplication::WriteModules(size_t flow, LPrefNode& modules) {
  // The live modules in chain order, with each kept entry put back at its
  // stored place (or at the end when the flow became shorter).
  const CModuleChain& chain = m_modules->Flow(flow).chain;
  const uint64_t serial = m_modules->Flow(flow).serial;
  std::vector<const SKeptEntry*> kept;
  for (const SKeptEntry& entry : m_kept) {
    if (entry.flow == serial) kept.push_back(&entry);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const SKeptEntry* a, const SKeptEntry* b) { return a->position < b->position; });
  size_t written = 0;
  size_t live = 0;
  auto next_kept = kept.begin();
  while (live < chain.Count() || next_kept != kept.end()) {
    LPrefNode module(modules, Numbered("module", written));
    if (next_kept != kept.end() && ((*next_kept)->position <= written || live == chain.Count())) {
      (*next_kept)->node.Write(module);
      ++next_kept;
    } else {
      const CModuleEntry& entry = chain.At(live++);
      module.PutString("kind", entry.key_name.View());
      module.PutString("subid", entry.name.View());
      module.PutInt("suffix", static_cast<long>(entry.suffix));
      if (entry.window) {
        LPrefNode param(module, "param");
        entry.window->WriteKeys(param);
      }
    }
    ++written;
  }
}

bool CApplication::IsOscInRunning() const { return m_osc_receiver && m_osc_receiver->IsOpen(); }

void CApplication::SetOscDialogRunnerForTesting(OscDialogRunner runner) noexcept { g_osc_dialog_runner = runner; }

void CApplication::ToggleOscIn() {
  COscServerDlg dialog(this, nullptr);
  dialog.SetPort(m_settings->Root()->GetU32(kSetOspt));
  m_osc_receiver->Close();
  const uint32_t result = g_osc_dialog_runner ? g_osc_dialog_runner(dialog) : dialog.DoModal();
  const uint32_t port = dialog.Port();
  dialog.HideWindow();
  ApplyOscIn(result == LModalDialog::kResultDefault, port);
}

void CApplication::ApplyOscIn(bool confirmed, uint32_t port) {
  m_osc_receiver->Close();
  if (!confirmed) {
    LRecRef(m_settings->Root()).SetU8(nullptr, kSetOsus, 0);
    return;
  }
  LRecRef(m_settings->Root()).SetU32(nullptr, kSetOspt, port);
  LRecRef(m_settings->Root()).SetU8(nullptr, kSetOsus, 1);
  if (port < COscServerDlg::kMinPort || port > COscServerDlg::kMaxPort ||
      m_osc_receiver->Open(static_cast<uint16_t>(port)) != 0) {
    platform::Beep();
  }
}

void CApplication::SetProcessEndForTesting(ProcessEnd end) noexcept { g_process_end = end; }

void CApplication::SavePreferencesForStop() {
  if (m_opened) WithPrefFile(LPrefFile::Mode::kWrite, [&](LPrefStore& store) { WritePrefs(store); });
}

void CApplication::SaveForStop() {
  SavePreferencesForStop();
  m_modules->WriteRecoveryCopies(PreferencesFolder());
  if (m_cue_sheet) m_cue_sheet->WriteRecoveryCopy(PreferencesFolder());
}

void CApplication::StopBySignal() {
  // A signal while any question, message or panel is up (the asking quit's
  // own, a module's, an Open or Save panel), inside a nested loop of the
  // platform (a pop-up menu, a drag, a platform dialog: none of them is on
  // the modal stack), or after an earlier signal, whatever became of its
  // quit, is the second: a logout must not wait on the user, and a quit
  // asked from inside would stack its questions on what is up. It writes
  // everything and ends the process.
  const bool second = m_stop_signalled || m_quit_asking || m_main_loop->TopHandler() != nullptr ||
                      platform::NestedLoopDepth() > 0;
  m_stop_signalled = true;
  if (second) {
    // The signal that asked the quit under way wrote the recovery copies
    // already, and its questions have kept the documents as they were.
    if (m_quit_by_signal) {
      SavePreferencesForStop();
    } else {
      SaveForStop();
    }
    if (g_process_end) {
      g_process_end(0);
      return;
    }
    std::_Exit(0);
  }
  SaveForStop();
  m_quit_by_signal = true;
  m_main_loop->RequestQuit();
  m_quit_by_signal = false;
}

bool CApplication::MayQuit() {
  for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
    const LFrame* const frame = window->GetFrame();
    if (window->Kind() != LWindowSpec::kModule || frame == m_flow_chart.get() || frame == m_view_prefs.get() ||
        frame == m_smpte_reader.get() || frame == m_mtc_reader.get() || frame == m_cue_sheet.get())
      continue;
    m_active_window = window->GetTitle();
    break;
  }
  m_quit_asking = true;
  const bool may_quit = (!m_cue_sheet || m_cue_sheet->CanClose()) && m_modules->CanCloseAll();
  m_quit_asking = false;
  return may_quit;
}

void CApplication::Switched(bool) { m_user_equipment_stale = true; }

void CApplication::RebuildWindowMenu(LMenuBar& bar) {
  LMenu* const menu = bar.FindMenu(kWindowMenuName);
  if (!menu) return;
  for (uint32_t index = menu->Count(); index-- > 0;) {
    const LMenuItem* item = menu->ItemAt(index);
    if (item->IsSeparator() || item->HasCommand(CAppCmd_Window)) menu->RemoveItemAt(index);
  }
  for (size_t flow = 0; flow < m_modules->FlowCount(); ++flow) {
    const CModuleChain& chain = m_modules->Flow(flow).chain;
    if (chain.Count() == 0) continue;
    menu->AddItem(std::make_unique<LMenuItem>(menu));
    for (size_t position = 0; position < chain.Count(); ++position) {
      const CModuleWin* window = chain.At(position).window.get();
      if (!window || window->ComposedTitle().IsEmpty()) continue;
      menu->AddItem(std::make_unique<LMenuItem>(menu, window->ComposedTitle().View(), CAppCmd_Window));
    }
  }
}

void CApplication::EnableCommands(LMenuBar& bar) {
  if (IsDialogOpen()) return;
  bar.EnableCommand(LStdCmd_Quit);
  bar.EnableCommand(LStdCmd_Help);
  bar.EnableCommand(CAppCmd_MenuKey);
  // Locked cue sheet windows: nothing that would bring another window up.
  if (m_cue_sheet && m_cue_sheet->IsLocked()) return;
  bar.EnableCommand(cUseOscIn);
  if (IsOscInRunning()) bar.CheckCommand(cUseOscIn);
  bar.EnableCommand(LStdCmd_About);
  bar.EnableCommand(CAppCmd_FlowWin);
  bar.EnableCommand(CAppCmd_SMPTER);
  bar.EnableCommand(CAppCmd_MTCR);
  bar.EnableCommand(CAppCmd_Window);
  bar.EnableCommand(CAppCmd_CsWin);
  // Nothing to add to while several flows show and none is selected.
  const bool flow_chosen = m_modules->FlowCount() == 1 || (m_flow_chart && m_flow_chart->FocusedFlow() >= 0);
  if (!flow_chosen) return;
  bar.EnableCommand(CAppCmd_AddMod);
  for (uint32_t kind = 1; kind <= kLastMenuKind; ++kind) {
    if (IsModuleKindOffered(kind)) bar.EnableCommand(ModuleKindInfo(kind).add_command);
  }
  FillEquipmentMenus(bar);
  if (IsModuleKindOffered(kModuleKindEquipment)) bar.EnableCommand(CAppCmd_AddEqp);
}

void CApplication::FillEquipmentMenus(LMenuBar& bar) {
  LMenu* const user = bar.FindMenu(kUserEquipmentMenuName);
  if (m_user_equipment_stale) {
    if (user) user->RemoveAll();
    m_user_equipment_stale = false;
  }
  if (user) {
    if (user->Count() == 0) {
      const LStr folders[] = {GetAdditionEquipmentsFolder()};
      BuildFolderTreeMenu(*user, folders, CAppCmd_AddEqp, EquipmentTitler());
    }
    if (user->Count() > 0 && IsModuleKindOffered(kModuleKindEquipment)) bar.EnableCommand(cAddUserEq);
  }
  LMenu* const add = bar.FindMenu(kAddModuleMenuName);
  if (add && !HoldsCommand(*add, CAppCmd_AddEqp)) BuildEquipmentMenu(*add, CAppCmd_AddEqp);
}

bool CApplication::RunCommand(LMenuItem& item) {
  if (item.HasCommand(CAppCmd_FlowWin)) {
    if (m_flow_chart) m_flow_chart->SelectWindow();
    return true;
  }
  if (item.HasCommand(CAppCmd_Window)) {
    m_modules->ShowModuleWindows(item.Title().View());
    return true;
  }
  if (item.HasCommand(CAppCmd_CsWin)) {
    ShowCueSheet();
    return true;
  }
  if (item.HasCommand(CAppCmd_SMPTER)) {
    if (m_smpte_reader) m_smpte_reader->ShowPlaced();
    return true;
  }
  if (item.HasCommand(CAppCmd_MTCR)) {
    if (m_mtc_reader) m_mtc_reader->ShowPlaced();
    return true;
  }
  if (item.HasCommand(LStdCmd_Help)) {
    SayNoHelpInstalled(this);
    return true;
  }
  if (item.HasCommand(cUseOscIn)) {
    ToggleOscIn();
    return true;
  }
  if (item.HasCommand(LStdCmd_About)) {
    RunAboutDialog(this, LBundleInfo().Version());
    return true;
  }
  if (item.HasCommand(LStdCmd_ViewPref)) {
    if (!m_view_prefs) m_view_prefs = std::make_unique<CViewPrefsDlg>(this, nullptr);
    m_view_prefs->SelectWindow();
    return true;
  }
  for (const LStr& command : item.Commands()) {
    const uint32_t kind = ModuleKindFromCommand(command.View());
    if (kind == kModuleKindNone) continue;
    if (kind <= kLastMenuKind) {
      AddModuleFromMenu(kind, {});
    } else if (!AddModuleFromMenu(kind, item.Title().View())) {
      // An equipment definition that does not read (damaged, empty) is said
      // by its file and why, as any document that does not open; a plug-in,
      // or a definition that is gone or was refused for another reason,
      // beeps.
      const std::string_view name = item.Title().View();
      const LStr location = kind == kModuleKindEquipment ? CEquipmentWin::FindDefinition(name) : LStr();
      if (!location.IsEmpty() && !CEquipmentWin::DefinitionProblemText(name, {}).empty()) {
        ShowFileOpenError(this, nullptr, location, CEquipmentWin::kMaxDefinitionBytes);
      } else {
        platform::Beep();
      }
    }
    return true;
  }
  return false;
}

LMessage CApplication::Handle(const LMessage& in) {
  if (m_menu_keys && m_menu_keys->HandleMenuMsg(in)) return LMessage::Empty();
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      RebuildWindowMenu(*bar);
      EnableCommands(*bar);
      // Checked while the next choice gives a menu key instead of running.
      if (m_menu_keys && m_menu_keys->IsArmed()) bar->CheckCommand(CAppCmd_MenuKey);
      bar->EnableCommand(LStdCmd_About);
      bar->EnableCommand(LStdCmd_ViewPref);
      bar->EnableCommand(LStdCmd_Help);
    }
    return CUIRootHandler::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    auto* item = dynamic_cast<LMenuItem*>(in.Origin());
    if (item && m_menu_keys && item->HasCommand(CAppCmd_MenuKey)) {
      m_menu_keys->BeginAssign();
      return LMessage::Empty();
    }
    if (item && RunCommand(*item)) return LMessage::Empty();
    return CUIRootHandler::Handle(in);
  }
  if (in.Is(CExtCmd_Open)) {
    FirstOpen();
    if (const auto* command = dynamic_cast<const CExtCmd*>(in.Origin())) {
      LStr location;
      for (uint32_t index = 0; command->GetPath(index, location); ++index) OpenFile(location);
    }
    return LMessage::Empty();
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_hand_over_timer) {
    // Each request as one later start made it; a modal dialog one of them
    // opens holds the rest until it is answered.
    while (!m_handed_over.empty()) {
      const std::vector<std::string> paths = std::move(m_handed_over.front());
      m_handed_over.erase(m_handed_over.begin());
      if (!paths.empty()) {
        SendLaunchOpenCommands(m_main_loop.get(), paths);
        continue;
      }
      FirstOpen();
      for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
        LFrame* const frame = window->GetFrame();
        if (window->IsVisible() && frame && window->Kind() != LWindowSpec::kDialog) {
          frame->SelectWindow();
          break;
        }
      }
    }
    return LMessage::Empty();
  }
  if (in.Is(CPatchConv_Req)) {
    if (auto* const sender = dynamic_cast<CPatchConvSender*>(in.Origin())) RouteToPatchBay(sender->Request());
    return LMessage::Empty();
  }
  if (in.Is(CPlomColorEditWin_ChangeEq)) {
    m_user_equipment_stale = true;
    return LMessage::Empty();
  }
  if (in.Is(LFrame_Close)) {
    // A reader's close command hides it; its input stays as it is.
    for (LFrame* reader : {static_cast<LFrame*>(m_smpte_reader.get()), static_cast<LFrame*>(m_mtc_reader.get())}) {
      if (reader && in.Origin() == reader) {
        reader->HideWindow();
        return LMessage::Empty();
      }
    }
  }
  if (in.Is(LFrame_Close) && m_cue_sheet && in.Origin() == m_cue_sheet.get()) {
    if (m_cue_sheet->CanClose()) m_cue_sheet.reset();
    return LMessage::Empty();
  }
  if (in.Is(LFrame_Close) && m_flow_chart && in.Origin() == m_flow_chart.get()) {
    m_main_loop->RequestQuit();
    return LMessage::Empty();
  }
  if (in.Is(LMouse_Cursor) && in.Origin() && in.Origin() == LMouseState::Instance()) {
    platform::SetCursorShape(platform::CursorShape::kArrow);
    return LMessage::Empty();
  }
  return CUIRootHandler::Handle(in);
}
