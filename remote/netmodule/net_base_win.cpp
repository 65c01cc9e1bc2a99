/*
 * Turns the user's choice of mode, output, source and universe into calls on the hub, the
 * receive-mode controller and the driver. Outgoing frames pass from OnFrame through the protocol's
 * BuildPayload to the hub. Incoming data passes from OnHubEvent to TakeData, which stores it and
 * starts the hold timer; RepeatHeld then hands the stored data to the driver. Popup choices,
 * stored settings and shutdown meet in ApplyMode, which writes the mode under the engine lock
 * because the worker tests it. FinishSetup has to run before frames flow, and StopModule before
 * the derived part is destroyed.
 */
#include "remote/netmodule/net_base_win.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/net/net_address.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "remote/artnet/an_if_mgr.h"
#include "remote/module_text_font.h"
#include "remote/netmodule/merge_win.h"
#include "remote/netmodule/net_out_rep_dlg.h"
#include "remote/netmodule/net_repeat.h"
#include "ui/draw/font.h"
#include "ui/menus/menu_bar.h"
#include "ui/numeric/num_vol.h"

namespace {

constexpr char kSourceMenuName[] = "QVARTNETSRC";
constexpr char kInterfaceMenuName[] = "NETW";
// Popup rows are cast straight to modes, so this count has to agree with the Mode values 0 to 2
// and with the three texts from kTextFirstMode on.
constexpr uint32_t kNetModeItems = 3;
constexpr uint32_t kNetOutputItems = 4;
// Rows the source menu keeps on each rebuild; the any-source item therefore sits at index 2 and
// the senders start at index 3.
constexpr uint32_t kFixedSourceItems = 2;

constexpr std::string_view kUniverseKey = "txuniv";
constexpr std::string_view kNetModeKey = "txenable";
constexpr std::string_view kNetOutputKey = "dmxout";
constexpr std::string_view kSourceKey = "rcvsrc";
constexpr std::string_view kMapKey = "mrgmap";

constexpr std::string_view kCmdSourceAny = "cAnSrcAny";
constexpr std::string_view kCmdSourceAddr = "cAnSrcAddr";
constexpr std::string_view kCmdMergeWin = "cAnMrgWin";
constexpr std::string_view kCmdAnyPort = "cAnAnyPortSend";
constexpr std::string_view kCmdRepeat = "cNetOutRep";
constexpr std::string_view kCmdIfDefault = "cNetDef";
constexpr std::string_view kCmdIfSelect = "cNetSel";
constexpr std::string_view kCmdIfMenu = "cAnNetIf";

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010 it
// gives 32.
uint32_t Elapsed(uint32_t since, uint32_t now) { return now - since; }

}  // namespace

CNetBaseWin::CNetBaseWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver,
                         SNetWinLinks links, const SNetWinSetup& setup)
    : CModuleWin(manager, window_parent,
                 ModuleWindowSpec(manager, LResKey(setup.menu_bar_name), CModuleWinSizing::kFixed),
                 setup.saved_place),
      m_host(host),
      m_driver(driver),
      m_links(std::move(links)),
      m_sender_timeout_ms(setup.sender_timeout_ms),
      m_any_port(setup.any_port),
      m_hold_timer(this, host),
      m_status_timer(this),
      m_merge_map(LRec::Create(&MergeMapSchema())),
      m_detect_event(this, host),
      m_controls_event(this, host),
      m_mode_label(this, this),
      m_mode_popup(this),
      m_output_label(this, this),
      m_output_popup(this),
      m_source_label(this, this),
      m_source_button(this, this),
      m_merge_mark(this, this),
      m_status_pane(this, this) {
  m_texts.Open(LResKey(setup.texts_name), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(setup.texts_name), nullptr, kResTypeLayout);
  m_status_texts.Open(LResKey(kStatusName), nullptr, kResTypeStrings);
  m_source_menu = std::make_unique<LMenu>(this, LResKey(kSourceMenuName), nullptr);
  SetTitle(m_texts.GetString(0).View());
  for (LTextPane* label : {&m_mode_label, &m_output_label, &m_source_label, &m_merge_mark, &m_status_pane}) {
    label->SetFont(ModuleTextFont());
  }
  m_mode_label.SetText(m_texts.GetString(kTextModeLabel).View());
  m_output_label.SetText(m_texts.GetString(kTextOutputLabel).View());
  m_source_label.SetText(m_texts.GetString(kTextSourceLabel).View());
  m_merge_mark.SetText(m_texts.GetString(kTextMergeMark).View());
  // Text 3 + k becomes row k, so text 5 is row 2, which is kModeReceive. Reordering the strings
  // would put the wrong label on a mode.
  for (uint32_t k = 0; k < kNetModeItems; ++k) m_mode_popup.AddItem(m_texts.GetString(kTextFirstMode + k).View());
  for (uint32_t k = 0; k < kNetOutputItems; ++k) m_output_popup.AddItem(m_texts.GetString(kTextFirstOutput + k).View());
  m_mode_popup.Select(kModeOff);
  m_output_popup.Select(kDefaultOutput);
  m_source_button.SetMenu(m_source_menu.get());
  m_source_button.SetTitle(m_texts.GetString(kTextAnySource).View());
  PlaceWindow(setup.default_place);
  if (m_links.hub) m_client = m_links.hub->AddClient(this, &CNetBaseWin::OnHubEvent);
  // The mode is still off, so FollowDatagrams tells the hub false without calling the virtual
  // InspectsOtherUniverses, which could not reach the derived window from this constructor.
  FollowDatagrams();
  // The Art-Net interface manager follows the stored interface: found by its
  // hardware address first, then by its name.
  if (m_links.an_mgr && m_links.settings) {
    RefreshInterfaces();
    std::string name(m_links.settings->GetString(kNetIfNameSetting).View());
    const std::vector<uint8_t> mac = m_links.settings->GetData(kNetIfMacSetting);
    // Only an address of the full length is used. When it is found, its present name replaces the
    // stored one, so a renamed interface is still followed; otherwise the stored name is passed
    // on.
    if (mac.size() == CHardwareAddr().size()) {
      CHardwareAddr hardware;
      std::copy(mac.begin(), mac.end(), hardware.begin());
      const std::string found = m_interfaces.Resolve(hardware, name);
      if (!found.empty()) name = found;
    }
    m_links.an_mgr->IfMgr().SetInterfaceName(name);
  }
}

CNetBaseWin::~CNetBaseWin() {
  m_merge_win.reset();
  if (m_links.an_mgr) m_links.an_mgr->Params().RemoveListener(this, &CNetBaseWin::OnParamsChanged);
  m_merge_map.RemoveListener(this, &CNetBaseWin::OnMapChanged);
  DetachFromEngine();
  m_status_timer.Stop();
}

// Runs from StopModule and again from the destructor; clearing m_client keeps the second pass from
// removing the client twice. The timer stops last, once no hub event can start it again through
// TakeData.
void CNetBaseWin::DetachFromEngine() {
  if (m_driver) m_driver->SetCallback(nullptr, nullptr);
  if (m_links.hub && m_client) m_links.hub->RemoveClient(m_client);
  LHostLock lock(*m_host);
  m_client = nullptr;
  m_hold_timer.Stop();
}

// Rebind needs the pure virtual GetUniverse, so this work cannot be part of the base constructor.
void CNetBaseWin::FinishSetup() {
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  ComputeRepeatIntervals(m_links.settings);
  if (m_driver) m_driver->SetCallback(this, &CNetBaseWin::OnFrame);
  m_merge_map.AddListener(this, &CNetBaseWin::OnMapChanged);
  if (m_links.an_mgr) {
    m_links.an_mgr->Params().AddListener(this, &CNetBaseWin::OnParamsChanged);
    // Records the starting value, so that only a later change marks the interface menu for
    // rebuilding.
    m_netcfg_seen = LParamList::GetIntOr(m_links.an_mgr->Params().Root(), CAnIfMgr::kNetCfgKey, 0);
  }
  Rebind();
  // The mode is already off, so nothing is held or released; the call passes on the any-port flag
  // and the output mode and clears the driver.
  ApplyMode(kModeOff);
  UpdateControls();
  m_status_timer.Start(kStatusPeriodMs);
}

void CNetBaseWin::StopModule() {
  if (m_mode != kModeOff) {
    m_mode_popup.Select(kModeOff);
    ApplyMode(kModeOff);
  }
  // The worker calls the window's own payload and datagram hooks: it must
  // let go of the window before the kind's part of it is destroyed.
  DetachFromEngine();
}

void CNetBaseWin::ModeChanged(uint32_t /*old_mode*/, uint32_t /*new_mode*/) {}

void CNetBaseWin::UpdateOwnControls(bool /*receiving*/) {}

void CNetBaseWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                                uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  // With no merge window yet there is nothing to update: OpenMergeWindow takes the name current at
  // that time.
  if (m_merge_win) m_merge_win->SetModuleName(ModuleName().View());
}

// ---- Modes

void CNetBaseWin::ApplyMode(uint32_t mode) {
  mode = std::min<uint32_t>(mode, kModeReceive);
  CNetRcvMode* const controller = m_links.rcv_mode;
  // Passed on before the modes are compared, because ToggleAnyPort calls ApplyMode with the
  // unchanged mode just to get the new flag to the controller.
  if (controller) controller->SetPreferOwn(m_any_port && *m_any_port);
  const uint32_t old_mode = m_mode;
  if (mode != old_mode) {
    // The hook runs while m_mode still holds the old mode. From send to receive the order is
    // ModeChanged(1, 2), RemoveUser, Hold: what the old mode took is given back before the new one
    // takes.
    ModeChanged(old_mode, mode);
    if (controller) {
      if (old_mode == kModeReceive) controller->Release();
      if (old_mode == kModeSend) controller->RemoveUser();
      if (mode == kModeReceive) controller->Hold();
      if (mode == kModeSend) controller->AddUser();
    }
    {
      LHostLock lock(*m_host);
      m_mode = mode;
    }
    // Both calls read m_mode, so they have to follow the assignment. Outside receive mode
    // ApplyMask sends an empty mask.
    FollowDatagrams();
    ApplyMask();
  }
  if (mode == kModeOff) {
    // Timer, length and driver are cleared under one lock, so RepeatHeld cannot run in between on
    // the worker and start the timer again.
    LHostLock lock(*m_host);
    m_hold_timer.Stop();
    m_held_length = 0;
    if (m_driver) m_driver->ClearReceived();
  }
  ShowStatus();
  ApplyOutputMode();
  UpdateControls();
}

void CNetBaseWin::ApplyOutputMode() {
  if (!m_driver) return;
  uint32_t mode = static_cast<uint32_t>(std::clamp<int32_t>(m_output_popup.GetSelection(), 0, kNetOutputItems - 1));
  // Automatic output is replaced by mode 0 while sending. The popup keeps its row, and that row is
  // what gets saved, so the choice takes effect again when ApplyMode leaves send mode.
  if (mode == static_cast<uint32_t>(CNetDriver::Mode::kAuto) && m_mode == kModeSend) mode = 0;
  m_driver->SetMode(static_cast<CNetDriver::Mode>(mode));
}

void CNetBaseWin::ApplyMask() {
  if (!m_links.hub) return;
  const DmxMask mask = m_mode == kModeReceive ? MergeMapMask(m_merge_map.Root()) : DmxMask{};
  m_links.hub->SetClientMask(m_client, mask);
}

void CNetBaseWin::ApplyRead(long mode, long output, uint32_t filter) {
  m_output_popup.Select(static_cast<int32_t>(std::clamp<long>(output, 0, kNetOutputItems - 1)));
  m_mode_popup.Select(static_cast<int32_t>(std::clamp<long>(mode, 0, kNetModeItems - 1)));
  // Source and universe are set before the mode, so a window that turns to receiving starts with
  // the filter and binding just read.
  ChooseSource(filter);
  Rebind();
  ApplyMode(static_cast<uint32_t>(m_mode_popup.GetSelection()));
}

// OnHubEvent acts on no transport change, so the state is asked for here; the status timer brings
// a change to the pane even when nothing else happens.
void CNetBaseWin::ShowStatus() {
  uint32_t status = kStatusActive;
  if (m_mode == kModeOff) {
    status = kStatusOff;
  } else if (!m_links.hub || m_links.hub->GetTransportState() != CNetDmxMerge::TransportState::kReady) {
    status = kStatusNoTransport;
  }
  // m_status starts as kStatusOff, so without the test for empty text the first call in off mode
  // would return and leave the pane blank.
  if (status == m_status && !m_status_text.IsEmpty()) return;
  m_status = status;
  m_status_text = m_status_texts.GetString(status);
  m_status_pane.SetText(m_status_text.View());
}

void CNetBaseWin::UpdateControls() {
  const bool receiving = m_mode == kModeReceive;
  m_source_button.ChangeState(receiving ? LPaneState::kShow : LPaneState::kHide);
  m_source_label.ChangeState(receiving ? LPaneState::kShow : LPaneState::kHide);
  const bool masked = receiving && m_links.hub && m_links.hub->UniverseHasMask(m_client);
  m_merge_mark.ChangeState(masked ? LPaneState::kShow : LPaneState::kHide);
  UpdateOwnControls(receiving);
  ShowStatus();
}

uint32_t CNetBaseWin::FieldValue(CNumVol& field, uint32_t min, uint32_t max) {
  const float value = field.GetValue();
  // The negated comparison makes NaN give min as well. With the range 1 to 512, 0 gives 1, 3.6
  // gives 4 and 600 gives 512.
  if (!(value > static_cast<float>(min))) return min;
  return std::min(static_cast<uint32_t>(std::lround(value)), max);
}

void CNetBaseWin::Rebind() {
  const uint32_t universe = GetUniverse();
  {
    LHostLock lock(*m_host);
    // Backdates the last arrival by a whole timeout. With a timeout of 2500 and the clock at 9000
    // it becomes 6500; RepeatHeld then finds at least 2500 elapsed, which is not below the
    // timeout, and clears the old universe's data at the next expiry.
    m_last_arrival = m_host->Now() - m_sender_timeout_ms;
    m_universe = universe;
  }
  if (m_links.hub) m_links.hub->BindClient(m_client, universe);
}

// ---- Worker

void CNetBaseWin::OnFrame(void* context, CDmxFrame& frame) {
  auto& self = *static_cast<CNetBaseWin*>(context);
  // A length of 2 is the start code and one slot; shorter frames and frames with another start
  // code are not sent.
  if (self.m_mode != kModeSend || !self.m_links.hub || frame.StartCode() != 0 || frame.Length() < 2) return;
  CNetAddr destination;
  const uint32_t length = self.BuildPayload(frame, self.m_payload, destination);
  self.m_links.hub->SetClientData(self.m_client, destination, std::span<const uint8_t>(self.m_payload.data(), length));
}

void CNetBaseWin::OnHubEvent(void* context, const CNetDmxEvent& event) {
  auto& self = *static_cast<CNetBaseWin*>(context);
  switch (event.kind) {
    case CNetDmxEvent::kSendersChanged:
    case CNetDmxEvent::kMaskChanged:
      // The panes are changed on the main thread, so the worker only posts a note, which Handle
      // answers with UpdateControls.
      self.m_controls_event.Post();
      break;
    case CNetDmxEvent::kMergedData:
      // With a filter set, merged data is ignored, since it may mix in other senders; the chosen
      // sender's data then comes through the raw datagrams below.
      if (self.m_mode == kModeReceive && self.m_filter == 0) {
        self.TakeData(std::span<const uint8_t>(event.data, event.count), event.senders_merged >= 2);
      }
      break;
    case CNetDmxEvent::kRawDatagram:
      // The filter is a 32-bit IPv4 address, so IPv6 datagrams are passed over. Filter 0 lets
      // every IPv4 sender through, for protocols that inspect other universes.
      if (self.m_mode == kModeReceive && !event.source.IsIPv6() &&
          (self.m_filter == 0 || self.m_filter == event.source.IPv4Address())) {
        self.InspectDatagram(std::span<const uint8_t>(event.data, event.count));
      }
      break;
    default:
      break;
  }
}

// Stores the slots and leaves delivery to the hold timer even when the delay is 0, so first
// deliveries and repeats both go through RepeatHeld. Empty input leaves a held length of 0, and
// the expiry then clears the driver.
void CNetBaseWin::TakeData(std::span<const uint8_t> slots, bool several) {
  const uint32_t now = m_host->Now();
  uint32_t delay = 0;
  if (several && m_held_length > 0) {
    // Signed: more than 23 ms since the last arrival gives no delay at all.
    const auto wait = static_cast<int32_t>(m_last_arrival + kMergeSpacingMs - now);
    // A previous arrival at 1000 and this one at 1010 give a delay of 13, so the data is due at
    // 1023.
    delay = static_cast<uint32_t>(std::max(wait, 0));
  }
  // One byte of m_held is the start code, so at most 512 slots are copied and further ones are
  // dropped.
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(slots.size(), m_held.size() - 1));
  m_held[0] = 0;
  std::copy_n(slots.begin(), count, m_held.begin() + 1);
  m_held_length = count;
  // A delivery already due no later is kept, so a steady stream from two
  // senders is not put off for ever.
  const bool due_sooner = m_hold_timer.IsWaiting() && static_cast<int32_t>(m_hold_timer.Due() - (now + delay)) <= 0;
  // Continuing that example, an arrival at 1015 would be due at 1033, but the timer already waits
  // for 1023 and stays. The newer slots have replaced the older ones in m_held, so they go out at
  // 1023. A repeat waiting for a later time is brought forward instead.
  if (!due_sooner) m_hold_timer.Start(delay);
  // Set last, because the delay is measured from the arrival before this one.
  m_last_arrival = now;
}

// The age is tested only at an expiry, so the driver may be cleared up to one repeat interval
// after the timeout. With a timeout of 2500 and repeats every 1000, data that arrived at 0 is
// repeated at 1000 and 2000 and cleared at 3000.
void CNetBaseWin::RepeatHeld() {
  const uint32_t now = m_host->Now();
  if (m_held_length > 0 && Elapsed(m_last_arrival, now) < m_sender_timeout_ms) {
    if (m_driver) m_driver->PutReceived(std::span<const uint8_t>(m_held.data(), m_held_length + 1));
    m_hold_timer.Start(FlowRepeatMs());
    return;
  }
  m_held_length = 0;
  if (m_driver) m_driver->ClearReceived();
}

// ---- Merge map and dialogs

void CNetBaseWin::OnMapChanged(void* self, LRecChange& /*change*/) {
  auto& window = *static_cast<CNetBaseWin*>(self);
  // The hub gets the new mask first, since UpdateControls asks the hub whether the merge mark
  // applies.
  window.ApplyMask();
  window.UpdateControls();
}

void CNetBaseWin::SetMapBytes(std::span<const uint8_t> bytes) {
  LRec* record = m_merge_map.Root();
  const auto count = static_cast<uint32_t>(std::min<size_t>(bytes.size(), kMaxMapBytes));
  // If SetArray answers false, the listeners hear nothing and the hub keeps its mask.
  if (!record->SetArray(kMergeMapBytes, bytes.data(), count)) return;
  // No undo step; the listeners (the mask, the merge window) hear of it.
  record->Announce(nullptr, LRecChangeKind::kValue, kMergeMapBytes, -1, 0);
}

void CNetBaseWin::OpenMergeWindow() {
  if (!m_merge_win) {
    // Read before the window exists: placing it stores its new place.
    std::array<int32_t, 4> place{};
    if (m_links.settings && m_links.settings->NamedValues()) {
      place = LParamList::GetPlace(m_links.settings->NamedValues(), kMergeWinPlaceKey);
    }
    m_merge_win = std::make_unique<CMergeWin>(this, WindowParent(), m_merge_map, ModuleName().View(), m_links.settings);
    // With no settings to read, the place is four zeros and fails this test, as does a rectangle
    // without width or height; the window then keeps the place it opened with.
    if (place[0] < place[2] && place[1] < place[3]) {
      m_merge_win->SetWindowContentRect({place[0], place[1], place[2], place[3]});
    }
  }
  m_merge_win->ShowWindow();
  m_merge_win->SelectWindow();
}

void CNetBaseWin::OpenRepeatDialog() { RunRepeatRateDialog(this, this, m_links.settings); }

// ---- Menus

void CNetBaseWin::OnParamsChanged(void* self, LRecChange& /*change*/) {
  auto& window = *static_cast<CNetBaseWin*>(self);
  if (!window.m_links.an_mgr) return;
  const long netcfg = LParamList::GetIntOr(window.m_links.an_mgr->Params().Root(), CAnIfMgr::kNetCfgKey, 0);
  // A change of other parameters leaves this value alone and is passed over. The menu is only
  // marked here; the next ReadyMenus rebuilds it.
  if (netcfg != window.m_netcfg_seen) {
    window.m_netcfg_seen = netcfg;
    window.m_interface_menu_built = false;
  }
}

void CNetBaseWin::RefreshInterfaces() {
  if (m_test_interfaces) {
    LIfAddrs addrs(*m_test_interfaces);
    m_interfaces.Refresh(addrs);
  } else {
    m_interfaces.Refresh();
  }
}

std::string CNetBaseWin::StoredInterfaceLabel() const {
  if (!m_links.settings) return {};
  const std::string name(m_links.settings->GetString(kNetIfNameSetting).View());
  const std::vector<uint8_t> mac = m_links.settings->GetData(kNetIfMacSetting);
  std::string found;
  // Without a full hardware address, the name has to belong to a listed interface. An empty answer
  // makes BuildInterfaceMenu check its default item.
  if (mac.size() == CHardwareAddr().size()) {
    CHardwareAddr hardware;
    std::copy(mac.begin(), mac.end(), hardware.begin());
    found = m_interfaces.Resolve(hardware, name);
  } else if (m_interfaces.FindByBsdName(name)) {
    found = name;
  }
  return found.empty() ? std::string() : m_interfaces.LabelOfBsdName(found);
}

void CNetBaseWin::BuildInterfaceMenu(LMenuBar& bar) {
  LMenu* menu = bar.FindMenu(kInterfaceMenuName);
  if (!menu) return;
  if (!m_interface_menu_built) {
    RefreshInterfaces();
    // Listed interfaces sit at the end of the menu, so removal runs backwards and stops at the
    // first item with another command, which keeps the fixed ones.
    while (menu->Count() > 0 && menu->ItemAt(menu->Count() - 1)->HasCommand(kCmdIfSelect)) {
      menu->RemoveItemAt(menu->Count() - 1);
    }
    std::string last;
    for (uint32_t i = 0; i < m_interfaces.Count(); ++i) {
      const std::string& label = m_interfaces[i].label;
      // Only neighbours are compared: labels A, A, B give two items, while A, B, A would give
      // three.
      if (label == last) continue;  // several addresses of one interface share their label
      last = label;
      menu->AddItem(std::make_unique<LMenuItem>(menu, label, kCmdIfSelect));
    }
    m_interface_menu_built = true;
  }
  // The check mark is worked out at each pass, even when the items stay, because the stored
  // interface may have changed since they were built.
  const std::string stored = StoredInterfaceLabel();
  if (stored.empty()) {
    bar.CheckCommand(kCmdIfDefault);
  } else {
    bar.CheckCommand(kCmdIfSelect, stored);
  }
}

void CNetBaseWin::RebuildSourceMenu() {
  LMenu& menu = *m_source_menu;
  while (menu.Count() > kFixedSourceItems) menu.RemoveItemAt(menu.Count() - 1);
  menu.AddItem(std::make_unique<LMenuItem>(&menu, m_texts.GetString(kTextAnySource).View(), kCmdSourceAny));
  std::vector<uint32_t> sources;
  // Indexes into sources, with -1 for an unused place. With no filter, {0, 2} checks the first and
  // third sender; with a filter, only the matching address is checked.
  int merged[2] = {-1, -1};
  if (m_links.hub) m_links.hub->GetSources(m_client, &sources, merged);
  for (size_t i = 0; i < sources.size(); ++i) {
    LMenuItem* item = menu.AddItem(std::make_unique<LMenuItem>(&menu, FormatIPv4(sources[i]), kCmdSourceAddr));
    const bool checked = m_filter == 0 ? (merged[0] == static_cast<int>(i) || merged[1] == static_cast<int>(i))
                                       : sources[i] == m_filter;
    item->SetEnabled(true);
    item->SetChecked(checked);
  }
  LMenuItem* any = menu.ItemAt(kFixedSourceItems);
  any->SetEnabled(true);
  any->SetChecked(m_filter == 0);
}

void CNetBaseWin::ReadyMenus(LMenuBar& bar) {
  RebuildSourceMenu();
  bar.EnableCommand(kCmdSourceAny);
  bar.EnableCommand(kCmdSourceAddr);
  bar.EnableCommand(kCmdMergeWin);
  bar.EnableCommand(kCmdAnyPort);
  bar.EnableCommand(kCmdRepeat);
  bar.EnableCommand(kCmdIfDefault);
  bar.EnableCommand(kCmdIfSelect);
  bar.EnableCommand(kCmdIfMenu);
  if (m_any_port && *m_any_port) bar.CheckCommand(kCmdAnyPort);
  // The source items as RebuildSourceMenu marked them (the bar may hold the
  // source menu and have reset its states).
  for (uint32_t i = kFixedSourceItems; i < m_source_menu->Count(); ++i) {
    LMenuItem* item = m_source_menu->ItemAt(i);
    // With filter 0 this marks just the any-source item, and the merged senders are marked further
    // down. The text goes along in the call because the sender items share one command.
    if (m_filter == 0 ? item->HasCommand(kCmdSourceAny) : item->Title().View() == FormatIPv4(m_filter)) {
      bar.CheckCommand(item->HasCommand(kCmdSourceAny) ? kCmdSourceAny : kCmdSourceAddr, item->Title().View());
    }
  }
  if (m_filter == 0) {
    std::vector<uint32_t> sources;
    int merged[2] = {-1, -1};
    if (m_links.hub) m_links.hub->GetSources(m_client, &sources, merged);
    for (int index : merged) {
      if (index >= 0) bar.CheckCommand(kCmdSourceAddr, FormatIPv4(sources[static_cast<size_t>(index)]));
    }
  }
  BuildInterfaceMenu(bar);
}

void CNetBaseWin::FollowDatagrams() {
  if (!m_links.hub) return;
  // The result depends on mode and filter, so ApplyMode and ChooseSource both call this after
  // changing theirs.
  const bool inspects = m_mode == kModeReceive && (m_filter != 0 || InspectsOtherUniverses());
  m_links.hub->SetClientHearsDatagrams(m_client, inspects);
}

void CNetBaseWin::ChooseSource(uint32_t filter) {
  {
    LHostLock lock(*m_host);
    m_filter = filter;
  }
  FollowDatagrams();
  m_source_button.SetTitle(filter == 0 ? std::string(m_texts.GetString(kTextAnySource).View()) : FormatIPv4(filter));
}

void CNetBaseWin::ChooseInterface(std::string_view label) {
  // The label comes from a menu that may have been built some time ago. The list is read afresh,
  // and a label it no longer knows leaves settings and manager untouched.
  RefreshInterfaces();
  const std::string name = m_interfaces.BsdNameOfLabel(label);
  CHardwareAddr hardware{};
  std::string display;
  if (name.empty() || !m_interfaces.GetByBsdName(name, &hardware, &display)) return;
  if (m_links.settings) {
    m_links.settings->SetString(kNetIfNameSetting, name);
    m_links.settings->SetData(kNetIfMacSetting, hardware);
  }
  if (m_links.an_mgr) m_links.an_mgr->IfMgr().SetInterfaceName(name);
}

void CNetBaseWin::UseDefaultInterface() {
  if (m_links.settings) {
    // Both settings are replaced together: an address left from an earlier choice would be matched
    // before the name and bring that interface back.
    m_links.settings->SetString(kNetIfNameSetting, "");
    m_links.settings->SetString(kNetIfMacSetting, "");
  }
  if (m_links.an_mgr) m_links.an_mgr->IfMgr().SetInterfaceName("");
}

void CNetBaseWin::ToggleAnyPort() {
  if (!m_any_port) return;
  *m_any_port = !*m_any_port;
  ApplyMode(m_mode);
}

bool CNetBaseWin::HandleCommand(const LMenuItem& item) {
  if (item.HasCommand(kCmdSourceAny)) {
    ChooseSource(0);
  } else if (item.HasCommand(kCmdSourceAddr)) {
    const uint32_t address = ParseIPv4(item.Title().View());
    // As a filter, 0 means any source, so text that yields 0 counts as handled without touching
    // the filter.
    if (address == 0) return true;
    ChooseSource(address);
  } else if (item.HasCommand(kCmdMergeWin)) {
    OpenMergeWindow();
  } else if (item.HasCommand(kCmdAnyPort)) {
    ToggleAnyPort();
  } else if (item.HasCommand(kCmdRepeat)) {
    OpenRepeatDialog();
  } else if (item.HasCommand(kCmdIfDefault)) {
    UseDefaultInterface();
  } else if (item.HasCommand(kCmdIfSelect)) {
    ChooseInterface(item.Title().View());
  } else {
    // The interface menu's own command is accepted with nothing to do; an unknown one is answered
    // false, and Handle passes it to the base.
    return item.HasCommand(kCmdIfMenu);
  }
  return true;
}

LMessage CNetBaseWin::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_hold_timer) {
    RepeatHeld();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_detect_event) {
    uint32_t universe = 0;
    {
      LHostLock lock(*m_host);
      // Copied out so that SetUniverse runs after the lock is released. If the worker writes twice
      // before this note is handled, the later universe is used.
      universe = m_detected_universe;
    }
    SetUniverse(universe);
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_controls_event) {
    UpdateControls();
    return LMessage::Empty();
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_status_timer) {
    ShowStatus();
    m_status_timer.Start(kStatusPeriodMs);
    return LMessage::Empty();
  }
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_mode_popup) {
    UpdateControls();
    ApplyMode(static_cast<uint32_t>(std::max(m_mode_popup.GetSelection(), 0)));
    return LMessage::Empty();
  }
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_output_popup) {
    ApplyOutputMode();
    return LMessage::Empty();
  }
  if (in.Is(LFrame_Close) && m_merge_win && in.Origin() == m_merge_win.get()) {
    // Closing only hides the window, so OpenMergeWindow shows the same object again and does not
    // read the stored place a second time.
    m_merge_win->HideWindow();
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (HandleCommand(*item)) return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}

// ---- Keys and chunks

void CNetBaseWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kUniverseKey, static_cast<long>(GetUniverse()));
  node.PutInt(kNetModeKey, static_cast<long>(m_mode));
  node.PutInt(kNetOutputKey, std::max(m_output_popup.GetSelection(), 0));
  // Where long has 32 bits, a filter of 0x80000001 is written as a negative number; the cast back
  // to uint32_t in ReadKeys restores the same bits.
  node.PutInt(kSourceKey, static_cast<long>(m_filter));
  const std::span<const uint8_t> mask = m_merge_map.Root()->U8Items(kMergeMapBytes);
  node.PutBlob(kMapKey, mask);
  CModuleWin::WriteKeys(node);
}

void CNetBaseWin::ReadKeys(LPrefNode& node) {
  uint32_t length = 0;
  // The first call only asks for the length; the second fills the buffer. A short or failed read
  // leaves the map as it was.
  if (node.GetBlob(kMapKey, nullptr, length)) {
    std::vector<uint8_t> mask(length);
    uint32_t read = length;
    if (node.GetBlob(kMapKey, mask.data(), read) && read == length) SetMapBytes(mask);
  }
  const long universe = node.GetInt(kUniverseKey, static_cast<long>(GetUniverse()));
  // 70000 becomes 65535 and -5 becomes 0; without the clamp, the cast would turn -5 into a huge
  // number.
  SetUniverse(static_cast<uint32_t>(std::clamp<long>(universe, 0, 0xFFFF)));
  const long filter = node.GetInt(kSourceKey, static_cast<long>(m_filter));
  CModuleWin::ReadKeys(node);
  ApplyRead(node.GetInt(kNetModeKey, m_mode), node.GetInt(kNetOutputKey, m_output_popup.GetSelection()),
            static_cast<uint32_t>(filter));
}

void CNetBaseWin::WriteChunk(LChunkWriter& parent) {
  {
    // The braces end each chunk writer before the next begins, so the chunks lie side by side in
    // the parent.
    LChunkWriter chunk(parent, kTagNetw);
    WriteNetChunk(chunk);
  }
  {
    LChunkWriter chunk(parent, kTagMergeMap);
    chunk.PutBytes(m_merge_map.Root()->U8Items(kMergeMapBytes));
  }
  CModuleWin::WriteChunk(parent);
}

void CNetBaseWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    // Tag 0 ends the loop. Chunks are told apart by tag, so the two handled here may come in
    // either order.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagNetw) {
      ReadNetChunk(chunk);
    } else if (chunk.Tag() == kTagMergeMap) {
      // The size is cut to 65536 before the buffer is allocated, whatever length the chunk claims.
      // If only 100 of 512 bytes arrive, the resize leaves 100 for the map.
      std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(chunk.Remaining(), kMaxMapBytes)));
      uint64_t got = 0;
      chunk.GetBytes(bytes, &got);
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(got, bytes.size())));
      SetMapBytes(bytes);
    } else {
      ReadBaseChunk(chunk);
    }
  }
  UpdateControls();
}
