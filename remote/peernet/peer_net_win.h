// The Network module's window (kind 14): one peer (peer_net.h) listening on
// its own UDP port, a connection to another workstation chosen in the
// connection dialog, the frame that reaches the module sent to it, and the
// frames that come from it passed out through the module's network driver.
// Panes: the status (the peer's state, with the other end's address:port),
// the listening port (or "not listening"), the connect/disconnect button
// (connect in state 0, else disconnect), the output pop-up (the driver's
// mode, texts 8-11 of "QVNETWIN", default 2). Menu "QVNETCMD": the port
// dialog ("CNetCmd_PortSet") and the own-password dialog ("CNetCmd_HostSet"),
// then, from item kFirstAddressItem on, this machine's broadcast-capable
// IPv4 addresses as dotted text (what the other end types in its connection
// dialog), shown but not chosen: each ready pass removes the addresses that
// went and appends the new ones, keeping the others where they are.
// Changing the port or the connection first disconnects, then waits 250 ms
// on a main-thread timer (the goodbye leaves meanwhile) before listening or
// connecting again; a port that cannot be opened shows item 7 of the texts
// and runs the port dialog again. Closing hands the peer to the worker
// (CPlomNetPeer::Retire).
// Process-wide: the own password (every window's peer gets it), the recent
// connections (newest first, at most 10), kept in the family group "net"
// with "lastplace", "tel" (scrambled) and "recent".
// Keys: "port", "output", node "con" (the connection entry), "active", then
// the base's. Chunks: 'NETW' (u16 port, u16 output, u16 active) and 'NETC'
// (net_host_entry.h), then the base's 'DMUI'. After either, the window
// listens again and, when active, connects.
// Texts: 'CST#' "QVNETWIN": 0 the title, 1-3 the labels (status, port,
// output), 4-5 the button's two titles, 6 the port text while not listening,
// 7 the port error (%0 the port), 8-11 the output items; 'CST#' "QVNETSTAT":
// the status by state (%0 the other end). Layout 'LAYO' "QVNETWIN": panes 1-3
// the labels, 4 the status, 5 the port text, 6 the output pop-up, 7 the
// button.
// Main thread; the frame callback and "CPlomNetPeer_Recv" run on the worker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drivers/net_driver.h"
#include "engine/net/net_interfaces.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/timer.h"
#include "remote/peernet/net_host_entry.h"
#include "remote/peernet/peer_net.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/panes/text_pane.h"

class LModalDialog;
class LMenu;
class LMenuBar;

class CPeerNetWin : public CModuleWin, public CModulePlace<CPeerNetWin> {
 public:
  static constexpr uint32_t kKind = 14;
  // Resource names: its texts and layout, its status texts.
  static constexpr char kTextsName[] = "QVNETWIN";
  static constexpr char kStatusName[] = "QVNETSTAT";
  static constexpr CLRect kDefaultPlace{480, 100, 480 + 340, 100 + 130};
  static constexpr uint32_t kTagNetw = 0x4E455457;  // 'NETW'
  static constexpr int32_t kDefaultOutput = 2;
  static constexpr uint32_t kSettleMs = 250;  // from a disconnect to the next listen or connect
  // "QVNETCMD" holds the two dialogs, a separator and the addresses' heading
  // before the address items.
  static constexpr uint32_t kFirstAddressItem = 4;

  // `peer` replaces the socket-backed peer (tests).
  CPeerNetWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver,
              std::unique_ptr<CPlomNetPeer> peer = nullptr);
  ~CPeerNetWin() override;

  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  static void SaveLastSettings(LPrefNode& group);
  static void LoadLastSettings(LPrefNode& group);

  // Process-wide settings.
  static void SetOwnPassword(std::string_view password);
  static const std::string& OwnPassword();
  static std::vector<CNetHostEntry>& Recent();

  // Runs a dialog in tests instead of DoModal; null restores DoModal.
  using DialogRunner = std::function<uint32_t(LModalDialog&)>;
  static void SetDialogRunnerForTesting(DialogRunner runner);
  // The interface list the address items come from, instead of the
  // system's (tests); null restores the system's.
  static void SetInterfacesForTesting(const std::vector<SIfAddr>* entries);

  CPlomNetPeer& Peer() noexcept { return *m_peer; }
  uint32_t ListeningPort() const noexcept { return m_port; }
  const CNetHostEntry& Connection() const noexcept { return m_entry; }
  bool IsActive() const noexcept { return m_active; }
  const LStr& StatusText() const noexcept { return m_status_text; }
  LTextPane& StatusPane() noexcept { return m_status_pane; }
  const LStr& PortText() const noexcept { return m_port_text; }
  LStdButton& ConnectButton() noexcept { return m_button; }
  LPopupList& OutputPopup() noexcept { return m_output; }

  // The connection dialog's work without the dialog: disconnect, wait, then
  // take the entry, remember it and connect.
  void ConnectTo(const CNetHostEntry& entry);
  // The port dialog's work: disconnect, wait, then listen on `port`.
  void ChangePort(uint32_t port);

  void WriteKeys(LPrefNode& node) override;
  void ReadKeys(LPrefNode& node) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 private:
  enum class After : uint8_t { kNothing, kListen, kConnect };

  static void OnFrame(void* context, CDmxFrame& frame);
  uint32_t RunDialog(LModalDialog& dialog);
  void Restart();
  bool Listen();
  void ConnectFromEntry();
  void Settled();
  void RunPortDialog();
  void RunHostDialog();
  void RunConnectDialog();
  // A message dialog (the test's runner answers it when one is set).
  void Alert(std::string_view message);
  void Refresh();
  void ApplyOutputMode();
  void ReadyMenus(LMenuBar& bar);
  static void ReadyAddressItems(LMenu& menu);

  LAsyncHost* const m_host;
  CNetDriver* const m_driver;  // owned by the module manager's entry
  std::unique_ptr<CPlomNetPeer> m_peer;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStrListResRef m_status_texts;
  LTextPane m_status_label;
  LTextPane m_port_label;
  LTextPane m_output_label;
  LTextPane m_status_pane;
  LTextPane m_port_pane;
  LPopupList m_output;
  LStdButton m_button;
  LTimer m_settle;
  After m_after = After::kNothing;
  uint32_t m_port = kNetDefaultPort;
  uint32_t m_pending_port = kNetDefaultPort;
  CNetHostEntry m_entry;
  CNetHostEntry m_pending_entry;
  bool m_active = false;
  LStr m_status_text;
  LStr m_port_text;
};
