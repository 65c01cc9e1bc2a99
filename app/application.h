// The application object: the root of the handler chain and the owner of the
// running system. It derives from the user interface's root handler and
// adds, in the order it builds them: the main loop, the worker thread that
// carries the DMX engine (its deliveries reach the main thread through the
// main loop), the settings record, the menu-key registry, the OSC input hub,
// the OSC receiver and the OSC sender (published as the application's three
// OSC objects, remote/osc/osc_sender.h), the network ports (the Art-Net port
// with its receive-mode controller, published in g_artnet_rcv_mode for the
// network windows, and the sACN port holder, which applies the interface
// setting "annetifname"), the module manager and the Flow chart window,
// which is the parent of every module window. The ports bind nothing until a
// module uses them, and go after the module manager.
// OSC input: "cUseOscIn" ("OSC Input…", enabled with the application's
// commands, checked while the receiver is open) stops input and asks for
// the port (1024-65535, the stored one shown); OK stores the port and sets
// the OSC-input flag, then opens the receiver there, beeping when that
// fails (the flag stays set); Cancel clears the flag and input stays off.
// The first open starts input on the stored port when the flag is set (a
// stored port outside the range opens nothing) and opens the sender.
// Preferences ("prefs.bin" in the user's preferences folder):
// - building the object reads only the node "prefs" into the settings;
// - the first open command reads the rest: "common"/"plom", "flowchart",
//   "devprmreg" and "flows" (flowN with "devid" and "modules"/moduleM with
//   "kind", "subid", "suffix" and "param"), then makes sure there is a flow
//   and, when the one flow is empty, adds a Monitor;
// - destroying the object writes everything back, once the first open has
//   read it (a quit during start-up leaves the file as it was).
// Menu keys: every message goes to the menu-key registry first, and what it
// consumes (a menu choice it captures while a key is being given) goes no
// further; "CAppCmd_MenuKey", enabled while no dialog is open, starts giving
// a key, and shows a check mark while a key is being given. The registry's
// table is read with the rest of the tree ("menukey") and written back with
// it.
// A stored module entry that the factory refuses (a kind not built, or one
// whose definition is missing for now) is kept as it was read, node and all,
// and written back unchanged at its place among the flow's modules, so that
// nothing the user made is lost while its kind is unavailable. Stored flows
// and modules are read in the order of their numbers, gaps and all, and
// written back numbered from 0. A start opens at most kMaxFlowsRead flows
// and kMaxModulesRead modules in a flow, saying so in the log: the modules
// past them are kept as above, the flows past them are left in the file as
// they are (the flows written go to the numbers they do not hold).
// The view preferences live in the settings field 'vwpr'; the menu command
// "LStdCmd_ViewPref" opens their window, made on first use and kept.
// Quitting: the quit check remembers the title of the front module window
// ("actvwin") and asks the module manager whether every module may close;
// closing the Flow chart asks the main loop to quit.
// A stop signal (SIGTERM, SIGINT, SIGHUP: StopBySignal) never waits on the
// user before the set-up is safe: it writes the preferences (when the first
// open read them) and a recovery copy of every unsaved module document and
// of an unsaved cue sheet beside them (CModuleWin::WriteRecoveryCopy) at once,
// then asks the main loop to quit, which may ask to save changes. A signal
// while any question, message or panel is up (that quit's save-changes
// dialog, a quit's by Quit, a message at start, a module's own save
// question, an Open or Save panel: the main loop's modal stack is not empty),
// inside a nested loop of the platform that is not on that stack (a pop-up
// or context menu, a drag, a platform dialog: platform::NestedLoopDepth), and
// any signal after a first one, whatever became of its quit, counts as the
// second: no question is asked; it writes the same and ends the process with
// status 0. While the asking signal's quit is still under way, the recovery
// copies it wrote are not written again, so each is written and logged once.
// Menus: each ready pass of the menu bar rebuilds the Window menu ("WINDOW":
// its separators and module items go, then each flow that holds modules adds
// a separator and one item per module window, titled with the window's
// title) and enables the application's commands. With a dialog open nothing
// more than the root's commands is enabled; the add commands need a flow to
// add to (exactly one flow, or one selected in the Flow chart) and are
// enabled only for the kinds the factory offers. The equipment menus are
// filled when empty: "USEREQ" from the user's equipment folder (emptied
// again after an application switch or a changed equipment file), "ADDMOD"
// with the equipment library once. Plug-ins do not exist on this system:
// "PLUGIN" stays empty and its item disabled.
// An add command makes its module in the selected flow (flow 0 when none is
// selected), before a Monitor that ends the flow, and brings it to the
// front; a plug-in or equipment module that cannot be made plays the alert
// sound. Each open command opens its documents in order: the first module
// that takes a document comes to the front.
// A module's patch request ("CPatchConv_Req") goes to the Patch bay right
// after it in its flow; a put that may create one makes it there when none
// follows (RouteToPatchBay).
// Timecode readers: the SMPTE reader (over the audio timecode source) and
// the MTC reader (over the MIDI timecode source) are made hidden right
// after the Flow chart and live as long as the application; "CAppCmd_SMPTER"
// and "CAppCmd_MTCR" (Window menu) bring them to the front, their close
// command hides them. Their keys are read with the rest of the tree
// ("tcr", "mtcr"; an input stored as in use opens again) and written back
// with it.
// Cue sheet: the one cue sheet window is made on first use, by "CAppCmd_CsWin"
// (Window menu, enabled with the application's commands), by a document
// whose name ends in ".dmq" (opened there, the modules are not asked) and by
// the preferences when they hold its node "cuesheet" (its keys, read after
// "flowchart" and before "flows", so that the sheet's module setup comes
// first; written first, and the node removed while there is no window). Its
// close command asks about unsaved changes and then deletes it; the quit
// check asks it before the modules. While its windows are locked the ready
// pass enables only quitting, help and the menu-key command.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/modules/last_used.h"
#include "engine/timecode/sync_backends.h"
#include "foundation/runtime/timer.h"
#include "foundation/text/lstr.h"
#include "ui/menus/menu.h"
#include "ui/panes/ui_root_handler.h"

class CAppSettings;
struct CPatchConvReq;
class CArtNetPort;
class CCueSheetWin;
class CFlowChartWin;
class CMainLoopBase;
class CMenuKeyReg;
class CMtcReaderWin;
class CSmpteReaderWin;
class CModuleMgr;
class CModuleWin;
class CNetRcvMode;
class CSacnPortHolder;
class COSCSender_UDP;
class COscInHub;
class COscReceiver;
class COscServerDlg;
class CViewPrefsDlg;
class LMenuBar;
class LPrefNode;
class LRunLoopThread;
namespace platform {
class EventLoop;
}

// The application's menu commands (the add commands of the module kinds are
// in engine/modules/module_kinds.h, "CAppCmd_FlowWin", which brings the Flow
// chart to the front, in engine/modules/flow_chart_win.h).
QV_COMMAND(CAppCmd_Window);
QV_COMMAND(CAppCmd_AddMod);
QV_COMMAND(CAppCmd_AddPlugIn);
QV_COMMAND(CAppCmd_AddEqp);
QV_COMMAND(cAddUserEq);
QV_COMMAND(CAppCmd_SMPTER);
QV_COMMAND(CAppCmd_MTCR);

// The menus the application fills.
inline constexpr char kWindowMenuName[] = "WINDOW";
inline constexpr char kAddModuleMenuName[] = "ADDMOD";
inline constexpr char kPlugInMenuName[] = "PLUGIN";
inline constexpr char kUserEquipmentMenuName[] = "USEREQ";

// A preference subtree held in memory, as read: the node's values and its
// children, each named. A damaged store may link its nodes in a circle or
// nest them without end: a node met before is left out, and so is anything
// deeper than kMaxDepth levels below the top.
struct SPrefCopy {
  static constexpr size_t kMaxDepth = 64;

  std::string name;  // the node's name under its parent (empty at the top)
  std::vector<std::pair<std::string, std::vector<uint8_t>>> values;
  std::vector<SPrefCopy> children;

  // False when something was left out.
  bool Read(const LPrefNode& node);
  void Write(LPrefNode& node) const;
};

class CApplication : public CUIRootHandler {
 public:
  static constexpr std::string_view kDisplayName = "Quorvane";
  // The most flows, and modules in a flow, a start opens; see the header
  // comment for the stored ones past them.
  static constexpr size_t kMaxFlowsRead = 256;
  static constexpr size_t kMaxModulesRead = 256;

  // Builds the main loop over `loop`, then the members (see the header
  // comment) and reads the settings. The module manager builds the sync
  // sources on `sync_backends` (which outlive the application).
  explicit CApplication(platform::EventLoop& loop, const SSyncBackends& sync_backends = {});
  // Writes the preferences (when the first open read them), removes every
  // flow, then deletes the members in the reverse order.
  ~CApplication() override;

  static CApplication* Instance() noexcept;

  CMainLoopBase& MainLoop() noexcept { return *m_main_loop; }
  LRunLoopThread& Worker() noexcept { return *m_worker; }
  CAppSettings& Settings() noexcept { return *m_settings; }
  CModuleMgr& Modules() noexcept { return *m_modules; }
  CArtNetPort& ArtNetPort() noexcept { return *m_artnet_port; }
  CNetRcvMode& ArtNetRcvMode() noexcept { return *m_artnet_rcv_mode; }
  CSacnPortHolder& SacnPort() noexcept { return *m_sacn_port; }
  CFlowChartWin* FlowChart() noexcept { return m_flow_chart.get(); }
  CSmpteReaderWin* SmpteReader() noexcept { return m_smpte_reader.get(); }
  CMtcReaderWin* MtcReader() noexcept { return m_mtc_reader.get(); }
  CCueSheetWin* CueSheet() noexcept { return m_cue_sheet.get(); }
  // Makes the cue sheet window on first use, lets it read `keys` when given
  // and brings it to the front.
  CCueSheetWin& ShowCueSheet(LPrefNode* keys = nullptr);
  SLastUsedValues& LastUsed() noexcept { return m_last_used; }
  CMenuKeyReg& MenuKeys() noexcept { return *m_menu_keys; }
  COscInHub& OscHub() noexcept { return *m_osc_hub; }
  COscReceiver& OscIn() noexcept { return *m_osc_receiver; }
  COSCSender_UDP& OscOut() noexcept { return *m_osc_sender; }
  bool IsOscInRunning() const;
  // "cUseOscIn": the dialog, then what its answer asks for.
  void ToggleOscIn();
  void ApplyOscIn(bool confirmed, uint32_t port);
  // Tests: answers the OSC input dialog in place of the user (null: the
  // dialog runs modally).
  using OscDialogRunner = uint32_t (*)(COscServerDlg& dialog);
  static void SetOscDialogRunnerForTesting(OscDialogRunner runner) noexcept;
  const LStr& ActiveWindowName() const noexcept { return m_active_window; }
  bool HasOpened() const noexcept { return m_opened; }

  // The first open command's work (later calls do nothing).
  void FirstOpen();
  // The whole tree (the first open reads it from the file, the destructor
  // writes it there).
  void ReadPrefs(LPrefNode& store);
  void WritePrefs(LPrefNode& store);
  // The factory with a stored parameter node (null: none, and a Monitor at
  // the end of the flow stays last). The module's position, or -1.
  int32_t CreateModule(size_t flow, uint32_t kind, std::string_view name, uint32_t suffix, LPrefNode* param);
  // An add command's module (`name` empty: the kind's default name) in the
  // flow the Flow chart selects, flow 0 when none; false when there is no
  // flow or the factory refuses.
  bool AddModuleFromMenu(uint32_t kind, std::string_view name);
  // A cue sheet document opens in the cue sheet window; any other document
  // is offered to the modules, flow by flow.
  void OpenFile(const LStr& location);
  // The documents a later start handed over (app/running_copy.h), each an
  // absolute path: once no modal dialog or question is up, they open as
  // the launch's open commands open them, each in its own "CExtCmd_Open";
  // without documents the front window is selected, which brings the
  // application to the front.
  void OpenHandedOver(std::vector<std::string> paths);
  // Hands the request to the Patch bay that follows its module (a kind-4
  // module right after it in its flow): mode 0 puts the pairs, made there
  // first when none follows and the create flag is set; mode 1 fills the
  // pairs from it. Nothing for a module in no flow or without a target.
  void RouteToPatchBay(CPatchConvReq& request);

  LMessage Handle(const LMessage& in) override;
  bool MayQuit() override;

  // A stop signal arrived (see the header comment). One that comes while a
  // modal dialog, question or panel is up counts as the second: everything
  // is written and the process ends with status 0.
  void StopBySignal();
  // Writes the preferences (once the first open read them) and the recovery
  // copies of the unsaved documents.
  void SaveForStop();
  // The preferences alone.
  void SavePreferencesForStop();
  // Tests: what ends the process after a repeated stop signal (null: the
  // process ends at once, std::_Exit, since the modal step under way cannot
  // be unwound).
  using ProcessEnd = void (*)(int status);
  static void SetProcessEndForTesting(ProcessEnd end) noexcept;

 protected:
  void Switched(bool active) override;

 private:
  // A stored module entry kept as read: its flow (by serial), its place in
  // the flow's stored list, its node.
  struct SKeptEntry {
    uint64_t flow = 0;
    size_t position = 0;
    SPrefCopy node;
  };

  void ReadModules(size_t flow, LPrefNode& modules);
  // An Equipment module of the set-up whose definition `name` could not be
  // read: says which and why, and lets the user choose another definition
  // (the window of the module then made with it, `param` its keys when
  // given; null when none was).
  CModuleWin* ChooseOtherDefinition(size_t flow, std::string_view name, uint32_t suffix, LPrefNode* param);
  void WriteModules(size_t flow, LPrefNode& modules);
  void RebuildWindowMenu(LMenuBar& bar);
  void EnableCommands(LMenuBar& bar);
  void FillEquipmentMenus(LMenuBar& bar);
  // True when the item's command was one of the application's.
  bool RunCommand(LMenuItem& item);

  std::unique_ptr<CMainLoopBase> m_main_loop;
  std::unique_ptr<LRunLoopThread> m_worker;
  std::unique_ptr<CAppSettings> m_settings;
  std::unique_ptr<CMenuKeyReg> m_menu_keys;
  std::unique_ptr<COscInHub> m_osc_hub;
  std::unique_ptr<COscReceiver> m_osc_receiver;
  std::unique_ptr<COSCSender_UDP> m_osc_sender;
  std::unique_ptr<CArtNetPort> m_artnet_port;
  std::unique_ptr<CNetRcvMode> m_artnet_rcv_mode;
  std::unique_ptr<CSacnPortHolder> m_sacn_port;
  std::unique_ptr<CModuleMgr> m_modules;
  std::unique_ptr<CFlowChartWin> m_flow_chart;
  std::unique_ptr<CSmpteReaderWin> m_smpte_reader;
  std::unique_ptr<CMtcReaderWin> m_mtc_reader;
  std::unique_ptr<CCueSheetWin> m_cue_sheet;
  std::unique_ptr<CViewPrefsDlg> m_view_prefs;
  std::vector<SKeptEntry> m_kept;
  std::vector<std::string> m_untouched_flows;  // the stored flows past kMaxFlowsRead, left in the file as they are
  SLastUsedValues m_last_used;
  LStr m_active_window;
  std::vector<LStr> m_window_order;  // the windows' titles as they were stacked when last written, front to back
  bool m_user_equipment_stale = false;  // "USEREQ" is filled again at the next ready pass
  bool m_opened = false;
  bool m_quit_asking = false;        // the quit check is asking the modules (a dialog may be up)
  bool m_quit_by_signal = false;     // the quit under way was asked for by a stop signal
  bool m_stop_signalled = false;     // a stop signal came: the next one ends the process
  std::vector<std::vector<std::string>> m_handed_over;  // the later starts' documents, oldest first
  LTimer m_hand_over_timer{this};  // held while a modal is up (kTimerModalAware)
};
