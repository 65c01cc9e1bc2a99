/*
 * Joins one peer to its window and driver: frames from the driver go through OnFrame to the peer,
 * and frames the peer receives come back through Handle to the driver. A connect or a port change
 * first disconnects, then waits for m_settle, and Settled does the actual work. Reading saved
 * settings ends in Restart, which opens the port again and reconnects if the connection was
 * wanted. The own password, the recent hosts and the list of open windows are shared by the whole
 * process, so a new password reaches every open window's peer.
 */
#include "remote/peernet/peer_net_win.h"

#include <algorithm>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "engine/net/net_address.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "remote/module_text_font.h"
#include "remote/peernet/net_dialogs.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/draw/font.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu.h"

namespace {

constexpr char kPortSetCommand[] = "CNetCmd_PortSet";
constexpr char kHostSetCommand[] = "CNetCmd_HostSet";
constexpr char kCommandMenu[] = "QVNETCMD";
// Numbers of strings in the text resource. Runs are addressed as first number plus index: the
// three labels are 1 to 3 and the four output items 8 to 11, so neither run can grow without
// renumbering what follows it.
constexpr uint32_t kPeerFirstLabel = 1;
constexpr uint32_t kConnectTitle = 4;
constexpr uint32_t kDisconnectTitle = 5;
constexpr uint32_t kNotListening = 6;
constexpr uint32_t kPortError = 7;
constexpr uint32_t kPeerFirstOutputItem = 8;
constexpr uint32_t kPeerOutputItems = 4;
constexpr uint32_t kAddressMissing = 12;     // the connection dialog's address was left empty
constexpr uint32_t kAddressUnreadable = 13;  // ... or does not read as an address ("%0" the text)

constexpr std::string_view kPeerPortKey = "port";
constexpr std::string_view kPeerOutputKey = "output";
constexpr std::string_view kConnectionNode = "con";
constexpr std::string_view kActiveKey = "active";
constexpr std::string_view kOwnPasswordKey = "tel";
constexpr std::string_view kRecentNode = "recent";


// `windows` holds plain pointers: a window enters at the end of its constructor and leaves first
// thing in its destructor. An empty `runner` means dialogs run modally, and a null
// `test_interfaces` means the machine's real interfaces are listed.
struct SPeerNetShared {
  std::string own_password;
  std::vector<CNetHostEntry> recent;
  std::vector<CPeerNetWin*> windows;
  CPeerNetWin::DialogRunner runner;
  const std::vector<SIfAddr>* test_interfaces = nullptr;
};
SPeerNetShared& Process() {
  static SPeerNetShared shared;
  return shared;
}

}  // namespace

CPeerNetWin::CPeerNetWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver,
                         std::unique_ptr<CPlomNetPeer> peer)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(kTextsName), CModuleWinSizing::kFixed),
                 &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_peer(peer ? std::move(peer) : std::make_unique<CPlomNetPeer>(this, host)),
      m_status_label(this, this),
      m_port_label(this, this),
      m_output_label(this, this),
      m_status_pane(this, this),
      m_port_pane(this, this),
      m_output(this),
      m_button(this),
      m_settle(this) {
  // A peer passed in was built with another parent or none; its messages must come to this window.
  m_peer->SetParent(this);
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  m_status_texts.Open(LResKey(kStatusName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  LTextPane* labels[] = {&m_status_label, &m_port_label, &m_output_label};
  for (uint32_t k = 0; k < std::size(labels); ++k) {
    labels[k]->SetFont(ModuleTextFont());
    labels[k]->SetText(m_texts.GetString(kPeerFirstLabel + k).View());
  }
  m_status_pane.SetFont(ModuleTextFont());
  m_port_pane.SetFont(ModuleTextFont());
  for (uint32_t k = 0; k < kPeerOutputItems; ++k) m_output.AddItem(m_texts.GetString(kPeerFirstOutputItem + k).View());
  m_output.Select(kDefaultOutput);
  m_button.SetTitle(m_texts.GetString(kConnectTitle).View());
  PlaceWindow(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  // The password is set before Listen below opens the port, so the first request to arrive is
  // already judged by it.
  m_peer->SetOwnPassword(OwnPassword());
  // From here on the driver may call OnFrame, which uses m_peer, so the peer has to exist by now.
  if (m_driver) m_driver->SetCallback(this, &OnFrame);
  Process().windows.push_back(this);
  Listen();
  ApplyOutputMode();
  Refresh();
}

// The order matters: the callback is cleared before m_peer is moved away, because OnFrame
// dereferences it. Retire takes ownership and returns without waiting for the goodbye to leave.
CPeerNetWin::~CPeerNetWin() {
  std::erase(Process().windows, this);
  if (m_driver) m_driver->SetCallback(nullptr, nullptr);
  m_settle.Stop();
  CPlomNetPeer::Retire(std::move(m_peer));
}

// The window keeps only a plain pointer to the driver and uses it in its destructor, so the driver
// must outlive the window.
bool CPeerNetWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CNetDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CPeerNetWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

void CPeerNetWin::SaveLastSettings(LPrefNode& group) {
  WriteLastPlace(group, SavedPlace());
  group.PutScrambled(kOwnPasswordKey, OwnPassword(), kPeerSeed);
  LPrefNode recent(group, kRecentNode);
  WriteNetRecent(recent, Recent());
}

// Undoes SaveLastSettings, with the same seed for the password. Absent values are not kept from
// before: a missing password becomes empty and a missing recent node empties the list.
void CPeerNetWin::LoadLastSettings(LPrefNode& group) {
  ReadLastPlace(group, SavedPlace());
  LStr password;
  SetOwnPassword(group.GetScrambled(kOwnPasswordKey, password, kPeerSeed) ? password.View() : "");
  LPrefNode recent(group, kRecentNode, LPrefOpen::kFindOnly);
  Recent() = recent.IsOpen() ? ReadNetRecent(recent) : std::vector<CNetHostEntry>();
}

void CPeerNetWin::SetOwnPassword(std::string_view password) {
  Process().own_password = password;
  for (CPeerNetWin* window : Process().windows) window->m_peer->SetOwnPassword(password);
}

const std::string& CPeerNetWin::OwnPassword() { return Process().own_password; }

std::vector<CNetHostEntry>& CPeerNetWin::Recent() { return Process().recent; }

void CPeerNetWin::SetDialogRunnerForTesting(DialogRunner runner) { Process().runner = std::move(runner); }

void CPeerNetWin::SetInterfacesForTesting(const std::vector<SIfAddr>* entries) {
  Process().test_interfaces = entries;
}

// The dialog is only hidden afterwards, not destroyed, so callers can still read its fields and
// RunConnectDialog can run the same one again.
uint32_t CPeerNetWin::RunDialog(LModalDialog& dialog) {
  const uint32_t result = Process().runner ? Process().runner(dialog) : dialog.DoModal();
  dialog.HideWindow();
  return result;
}

// Called by the driver with the window given to SetCallback as `context`. Frames longer than
// kPeerMaxFrameBytes are cut, not dropped.
void CPeerNetWin::OnFrame(void* context, CDmxFrame& frame) {
  auto& self = *static_cast<CPeerNetWin*>(context);
  const size_t length = std::min<size_t>(frame.Length(), kPeerMaxFrameBytes);
  self.m_peer->SendDmx(frame.Data().first(length));
}

// Closes first, so it serves both for the first opening and for moving to another m_port. A port
// in use and other failures both give false.
bool CPeerNetWin::Listen() {
  m_peer->Close();
  const bool listening = m_peer->Listen(static_cast<uint16_t>(m_port)) == 0;
  Refresh();
  return listening;
}

void CPeerNetWin::ConnectFromEntry() {
  if (!m_peer->IsListening()) return;
  m_peer->Connect(CNetAddr::IPv4(NetConnectAddress(m_entry.address), static_cast<uint16_t>(m_entry.port)),
                  m_entry.password);
}

// Drops a connect or port change still waiting for m_settle, since the settings just read replace
// it.
void CPeerNetWin::Restart() {
  m_settle.Stop();
  m_after = After::kNothing;
  Listen();
  ApplyOutputMode();
  if (m_active) {
    // The password from the recent list takes precedence over the entry's own. Only the address is
    // compared, not the port, and the first match wins; without a match the entry keeps its
    // password.
    for (const CNetHostEntry& recent : Recent()) {
      if (recent.address == m_entry.address) {
        m_entry.password = recent.password;
        break;
      }
    }
    ConnectFromEntry();
  }
  Refresh();
}

// The new entry waits in m_pending_entry, so m_entry and m_active stay as they were until Settled.
// There is a single m_after: a ChangePort before the timer expires replaces this connect, and the
// other way round.
void CPeerNetWin::ConnectTo(const CNetHostEntry& entry) {
  m_peer->Disconnect(CPlomNetPeer::kIdle);
  m_pending_entry = entry;
  m_after = After::kConnect;
  m_settle.Start(kSettleMs);
}

void CPeerNetWin::ChangePort(uint32_t port) {
  m_peer->Disconnect(CPlomNetPeer::kIdle);
  m_pending_port = ClampNetPort(port);
  m_after = After::kListen;
  m_settle.Start(kSettleMs);
}

void CPeerNetWin::Settled() {
  // Cleared before the work, because RunPortDialog below may call ChangePort, which sets m_after
  // for the next round; clearing it at the end would lose that change.
  const After after = std::exchange(m_after, After::kNothing);
  if (after == After::kConnect) {
    m_entry = m_pending_entry;
    m_active = true;
    AddNetRecent(Recent(), m_entry);
    ConnectFromEntry();
  } else if (after == After::kListen) {
    const uint32_t old_port = m_port;
    m_port = m_pending_port;
    // If moving from 5000 to 6000 fails, the message names 6000, then 5000 is opened again and the
    // port dialog starts from 5000. The text must therefore be formatted before m_port is put
    // back.
    if (!Listen()) {
      LStr message;
      const LNumText port_text = FormatULong(m_port);
      FormatText(message, m_texts.GetString(kPortError).CStr(), {port_text.View()});
      Alert(message.View());
      m_port = old_port;
      Listen();
      RunPortDialog();
    }
  }
  Refresh();
}

// Run both sets the message and shows the dialog; with a runner in place the message has to be set
// separately before handing the dialog over.
void CPeerNetWin::Alert(std::string_view message) {
  CSimpleMessageDialog alert(this, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
  if (Process().runner) {
    alert.SetMessage(message, false);
    Process().runner(alert);
  } else {
    alert.Run(message, 0, false);
  }
}

void CPeerNetWin::RunPortDialog() {
  CNetPortDlg dialog(this, nullptr);
  dialog.SetPort(m_port);
  if (RunDialog(dialog) == LModalDialog::kResultDefault) ChangePort(dialog.Port());
}

void CPeerNetWin::RunHostDialog() {
  CNetHostDlg dialog(this, nullptr);
  dialog.SetPassword(OwnPassword());
  if (RunDialog(dialog) == LModalDialog::kResultDefault) SetOwnPassword(dialog.Password());
}

// Starts from the current entry. What was typed goes to ConnectTo and reaches m_entry only once
// Settled runs; cancelling changes nothing.
void CPeerNetWin::RunConnectDialog() {
  CNetConnectDlg dialog(this, nullptr, Recent());
  dialog.SetEntry(m_entry);
  // An address that does not read would connect to this machine instead:
  // say so, naming the field, and give the dialog back with what was typed.
  while (RunDialog(dialog) == LModalDialog::kResultDefault) {
    const CNetHostEntry entry = dialog.Entry();
    if (IsNetAddressText(entry.address)) {
      ConnectTo(entry);
      return;
    }
    LStr message;
    if (entry.address.empty()) {
      message = m_texts.GetString(kAddressMissing);
    } else {
      FormatText(message, m_texts.GetString(kAddressUnreadable).CStr(), {entry.address});
    }
    Alert(message.View());
    dialog.AddressField().SelectAll();
  }
}

void CPeerNetWin::Refresh() {
  // Read once, so that the status text and the button title agree even if the worker changes the
  // state meanwhile. The state's number is the index of its status text.
  const CPlomNetPeer::State state = m_peer->GetState();
  const CNetAddr remote = m_peer->RemoteAddress();
  const std::string other = FormatHostPort(remote.IPv4Address(), remote.port);
  m_status_text = LStr();
  FormatText(m_status_text, m_status_texts.GetString(state).CStr(), {other});
  m_status_pane.SetText(m_status_text.View());
  // A status wider than its place (a long address with the longest text)
  // widens the window, which never shrinks back while it is open.
  const CLRect status_frame = m_status_pane.Frame();
  if (m_status_pane.PrefWidth(LTextPane::kHintNaturalWidth) > status_frame.right - status_frame.left) Relayout();
  m_port_text = m_peer->IsListening() ? LStr(FormatULong(m_peer->ListeningPort()).View())
                                      : m_texts.GetString(kNotListening);
  m_port_pane.SetText(m_port_text.View());
  // Only kIdle offers to connect. Refused, busy and no answer offer to disconnect, since the peer
  // may still be retrying.
  m_button.SetTitle(m_texts.GetString(state == CPlomNetPeer::kIdle ? kConnectTitle : kDisconnectTitle).View());
}

// The item's position is the driver's mode number, so the four items must keep the order of
// CNetDriver::Mode. A negative selection counts as the first item.
void CPeerNetWin::ApplyOutputMode() {
  if (!m_driver) return;
  m_driver->SetMode(static_cast<CNetDriver::Mode>(std::clamp(m_output.GetSelection(), 0, 3)));
}

void CPeerNetWin::ReadyMenus(LMenuBar& bar) {
  bar.EnableCommand(kPortSetCommand);
  bar.EnableCommand(kHostSetCommand);
  if (LMenu* menu = bar.FindMenu(kCommandMenu)) ReadyAddressItems(*menu);
}

void CPeerNetWin::ReadyAddressItems(LMenu& menu) {
  // A menu from another resource without the fixed items is left alone.
  if (menu.Count() < kFirstAddressItem) return;
  std::vector<uint32_t> addresses;
  if (const std::vector<SIfAddr>* entries = Process().test_interfaces) {
    LIfAddrs addrs(*entries);
    ListBroadcastIfaces(addrs, &addresses);
  } else {
    ListBroadcastIfaces(&addresses);
  }
  std::vector<std::string> texts;
  for (uint32_t address : addresses) {
    std::string text = FormatIPv4(address);
    // Interfaces may share an address; each text is listed once.
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
  }
  // Runs from the last item down to kFirstAddressItem, so a removal does not shift the items still
  // to be visited. With A and B in the menu and B and C found, A is removed, B stays and leaves
  // `texts`, and C is added below.
  for (uint32_t i = menu.Count(); i-- > kFirstAddressItem;) {
    const auto kept = std::find(texts.begin(), texts.end(), menu.ItemAt(i)->Title().View());
    if (kept == texts.end()) {
      menu.RemoveItemAt(i);
    } else {
      texts.erase(kept);  // shown already
    }
  }
  for (const std::string& text : texts) menu.AddItem(std::make_unique<LMenuItem>(&menu, text));
}

void CPeerNetWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kPeerPortKey, m_port);
  node.PutInt(kPeerOutputKey, std::max(m_output.GetSelection(), 0));
  {
    LPrefNode connection(node, kConnectionNode);
    WriteNetHostEntry(connection, m_entry);
  }
  node.PutInt(kActiveKey, m_active ? 1 : 0);
  CModuleWin::WriteKeys(node);
}

// Each of port, output and active falls back to its current value when its key is missing. Restart
// comes last because it acts on all of them together.
void CPeerNetWin::ReadKeys(LPrefNode& node) {
  m_port = ClampNetPort(node.GetInt(kPeerPortKey, m_port));
  m_output.Select(static_cast<int32_t>(std::clamp<long>(node.GetInt(kPeerOutputKey, m_output.GetSelection()), 0, 3)));
  {
    LPrefNode connection(node, kConnectionNode, LPrefOpen::kFindOnly);
    if (connection.IsOpen()) ReadNetHostEntry(connection, &m_entry);
  }
  m_active = node.GetInt(kActiveKey, m_active ? 1 : 0) != 0;
  CModuleWin::ReadKeys(node);
  Restart();
}

// The order port, output, active, 16 bits each, is the format ReadChunk expects. The braces end
// this chunk's writer before the next one starts on the same parent.
void CPeerNetWin::WriteChunk(LChunkWriter& parent) {
  {
    LChunkWriter chunk(parent, kTagNetw);
    chunk.PutU16(static_cast<uint16_t>(m_port));
    chunk.PutU16(static_cast<uint16_t>(std::max(m_output.GetSelection(), 0)));
    chunk.PutU16(m_active ? 1 : 0);
  }
  WriteNetcChunk(parent, m_entry);
  CModuleWin::WriteChunk(parent);
}

// Takes the chunks in whatever order they come, until tag 0, and leaves unknown tags to the base
// class. Restart waits for the end, as the address and the active flag come from different chunks.
void CPeerNetWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kNetcTag) {
      ReadNetcChunk(chunk, &m_entry);
      continue;
    }
    if (chunk.Tag() != kTagNetw) {
      ReadBaseChunk(chunk);
      continue;
    }
    uint32_t value = 0;
    // A chunk that ends early keeps what was read: with only two bytes the port changes, while the
    // output and the active flag stay as they were.
    if (!chunk.GetU16(value)) continue;
    m_port = ClampNetPort(value);
    if (!chunk.GetU16(value)) continue;
    m_output.Select(static_cast<int32_t>(std::min<uint32_t>(value, 3)));
    if (!chunk.GetU16(value)) continue;
    m_active = value != 0;
  }
  Restart();
}

LMessage CPeerNetWin::Handle(const LMessage& in) {
  // Arrives on the worker, and ReceivedFrame is valid only while this message is handled, so the
  // frame is passed on here and no control is touched.
  if (in.Is(CPlomNetPeer_Recv) && in.Origin() == m_peer.get()) {
    if (m_driver) m_driver->PutReceived(m_peer->ReceivedFrame());
    return {};
  }
  if (in.Is(CPlomNetPeer_Stat) && in.Origin() == m_peer.get()) {
    // Without a connection the last received frame must not linger in the driver. This message
    // comes on the main thread while PutReceived is called on the worker, hence the host lock.
    if (m_peer->GetState() != CPlomNetPeer::kConnected && m_driver) {
      LHostLock lock(*m_host);
      m_driver->ClearReceived();
    }
    ApplyOutputMode();
    Refresh();
    return {};
  }
  // Accepted at once, without asking the user; the peer itself refuses wrong passwords.
  if (in.Is(CPlomNetPeer_Conn) && in.Origin() == m_peer.get()) {
    m_peer->Accept();
    return {};
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_settle) {
    Settled();
    return {};
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_button) {
    if (m_peer->GetState() == CPlomNetPeer::kIdle && m_peer->IsListening() && m_peer->ListeningPort() > 0) {
      RunConnectDialog();
    } else {
      // Clearing m_active keeps settings saved from now on from reconnecting when they are read.
      // An idle window without an open port also ends up here.
      m_active = false;
      m_peer->Disconnect(CPlomNetPeer::kIdle);
    }
    Refresh();
    return {};
  }
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_output) {
    ApplyOutputMode();
    return {};
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    // Passed on as well, so that the base class can ready its own menu commands.
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (item->HasCommand(kPortSetCommand)) return RunPortDialog(), LMessage{};
      if (item->HasCommand(kHostSetCommand)) return RunHostDialog(), LMessage{};
    }
  }
  return CModuleWin::Handle(in);
}
