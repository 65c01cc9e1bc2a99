/*
 * Ties the sACN window's universe and priority fields to the merge hub and converts between DMX
 * frames and E1.31 slots. CNetBaseWin drives the module and calls the overrides here for payloads,
 * datagrams, mode changes and saved chunks. A changed universe goes through Rebind and a changed
 * priority through ApplyPriority, whether it comes from the user, from code or from a chunk. The
 * hub may be absent, and the window still works its controls then.
 */
#include "remote/sacn/sacn_win.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/runtime/main_loop.h"
#include "remote/artnet/an_if_mgr.h"
#include "remote/artnet/artnet_port.h"
#include "remote/module_text_font.h"
#include "remote/sacn/sacn_packet.h"
#include "remote/sacn/sacn_port.h"
#include "ui/draw/font.h"

namespace {

// Numbered on from the base window's own texts, so both share one string list without clashing.
constexpr uint32_t kTextSacnUniverse = CNetBaseWin::kTextFirstOwn;
constexpr uint32_t kTextPriority = kTextSacnUniverse + 1;

}  // namespace

// One flag for all sACN windows. The constructor hands its address to the base, so it needs static
// lifetime.
bool& CSacnWin::AnyPort() noexcept {
  static bool any_port = false;
  return any_port;
}

void CSacnWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CSacnWin>::SaveLastSettings(group);
  group.PutInt(kAnyPortKey, AnyPort() ? 1 : 0);
}

void CSacnWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CSacnWin>::LoadLastSettings(group);
  // The current value serves as the fallback, so a group without the key changes nothing.
  AnyPort() = group.GetInt(kAnyPortKey, AnyPort() ? 1 : 0) != 0;
}

CSacnWin::CSacnWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver,
                   SNetWinLinks links, uint16_t udp_port)
    : CNetBaseWin(manager, window_parent, host, driver, std::move(links),
                  SNetWinSetup{kTextsName, kMenuBarName, CSacnPort::kSenderTimeoutMs, &AnyPort(), &SavedPlace(),
                               kDefaultPlace}),
      m_udp_port(udp_port),
      m_universe_label(this, this),
      m_universe_field(this, this, 0, 0),
      m_priority_label(this, this),
      m_priority(this, this, 0, 0) {
  m_universe_label.SetFont(ModuleTextFont());
  m_priority_label.SetFont(ModuleTextFont());
  m_universe_label.SetText(Texts().GetString(kTextSacnUniverse).View());
  m_priority_label.SetText(Texts().GetString(kTextPriority).View());
  m_universe_field.SetRange(kMinUniverse, kMaxUniverse, 1);
  m_universe_field.SetValue(kMinUniverse);
  m_priority.SetRange(0, kMaxPriority, 1);
  m_priority.SetValue(kDefaultPriority);
  // The base constructor could not reach this class's overrides or fields, so the setup is
  // finished here, once both fields have their ranges and starting values.
  FinishSetup();
  ApplyPriority();
}

// Stops the module while the overrides and fields of this class still exist.
CSacnWin::~CSacnWin() { StopModule(); }

// Puts together a window and its driver. Without a port holder the hub and receive-mode links stay
// null and the standard UDP port is used.
bool CSacnWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CNetDriver>(&args.manager, args.host);
  SNetWinLinks links;
  CSacnPortHolder* port = CSacnPortHolder::Instance();
  links.hub = port;
  links.rcv_mode = port ? &port->RcvMode() : nullptr;
  links.artnet_rcv_mode = g_artnet_rcv_mode;
  if (CMainLoopBase* loop = CMainLoopBase::Current()) links.an_mgr = CAnMgr::Obtain(loop->Loop());
  links.settings = CAppSettings::Instance();
  parts.window = std::make_unique<CSacnWin>(&args.manager, args.window_parent, args.host, driver.get(),
                                            std::move(links), port ? port->UdpPort() : kSacnUdpPort);
  // The window already holds the raw driver pointer; moving the unique_ptr transfers ownership but
  // leaves the object where it is.
  parts.driver = std::move(driver);
  return true;
}

uint32_t CSacnWin::GetUniverse() const {
  return FieldValue(const_cast<CSacnWin*>(this)->m_universe_field, kMinUniverse, kMaxUniverse);
}

// Out-of-range values are clamped, not refused. The explicit Rebind moves the client to the new
// universe.
void CSacnWin::SetUniverse(uint32_t universe) {
  m_universe_field.SetValue(static_cast<float>(std::clamp(universe, kMinUniverse, kMaxUniverse)));
  Rebind();
}

uint32_t CSacnWin::GetPriority() const { return FieldValue(const_cast<CSacnWin*>(this)->m_priority, 0, kMaxPriority); }

void CSacnWin::SetPriority(uint32_t priority) {
  // An upper limit is enough, since the value is unsigned and the range starts at 0.
  m_priority.SetValue(static_cast<float>(std::min(priority, kMaxPriority)));
  ApplyPriority();
}

void CSacnWin::ApplyPriority() {
  if (Hub()) Hub()->SetClientPriority(Client(), static_cast<uint8_t>(GetPriority()));
}

// Being in send mode takes one hold and one user on the Art-Net receive mode, and leaving it gives
// both back. The two tests are separate, so a call with send mode on both sides still leaves the
// counts balanced.
void CSacnWin::ModeChanged(uint32_t old_mode, uint32_t new_mode) {
  CNetRcvMode* const artnet = Links().artnet_rcv_mode;
  if (!artnet) return;
  if (old_mode == kModeSend) {
    artnet->Release();
    artnet->RemoveUser();
  }
  if (new_mode == kModeSend) {
    artnet->Hold();
    artnet->AddUser();
  }
}

// The priority travels only in sent packets, so its field and label show in send mode alone.
void CSacnWin::UpdateOwnControls(bool /*receiving*/) {
  const bool sending = GetMode() == kModeSend;
  m_priority.ChangeState(sending ? LPaneState::kShow : LPaneState::kHide);
  m_priority_label.ChangeState(sending ? LPaneState::kShow : LPaneState::kHide);
}

// Copies the slots without the frame's start code, which BuildE131Data writes itself: a frame of
// 513 bytes yields 512. The frame must hold at least its start code.
uint32_t CSacnWin::BuildPayload(const CDmxFrame& frame, std::span<uint8_t, 512> payload, CNetAddr& destination) {
  const uint32_t count = std::min<uint32_t>(frame.Length() - 1, static_cast<uint32_t>(payload.size()));
  std::copy_n(frame.Data().begin() + 1, count, payload.begin());
  // The group carries the universe in its last two bytes: universe 257 goes to 239.255.1.1.
  destination = CNetAddr::IPv4(SacnGroupAddress(static_cast<uint16_t>(BoundUniverse())), m_udp_port);
  return count;
}

void CSacnWin::InspectDatagram(std::span<const uint8_t> datagram) {
  if (SourceFilter() == 0) return;
  const std::optional<SE131Dmx> dmx = ParseE131Dmx(datagram);
  // The universe is compared with the bound one because a socket shared by several universes can
  // deliver packets for any of them.
  if (!dmx || dmx->universe != BoundUniverse()) return;
  TakeData(dmx->slot_bytes, false);
}

// Order and widths are the saved format and must match ReadNetChunk: 2 + 2 + 2 + 4 + 2 = 12 bytes.
void CSacnWin::WriteNetChunk(LChunkWriter& chunk) {
  chunk.PutU16(static_cast<uint16_t>(GetUniverse()));
  chunk.PutU16(static_cast<uint16_t>(GetMode()));
  // A negative selection is stored as 0; the cast alone would turn -1 into 65535.
  chunk.PutU16(static_cast<uint16_t>(std::max(OutputPopup().GetSelection(), 0)));
  chunk.PutU32(SourceFilter());
  chunk.PutU16(static_cast<uint16_t>(GetPriority()));
}

// Each field is read only if the one before it was there, so a short chunk leaves the remaining
// settings as they are. One of 6 bytes sets universe, mode and output and keeps the current filter
// and priority.
void CSacnWin::ReadNetChunk(LChunkReader& chunk) {
  long mode = GetMode();
  long output = OutputPopup().GetSelection();
  uint32_t filter = SourceFilter();
  uint32_t value = 0;
  if (chunk.GetU16(value)) {
    SetUniverse(value);
    if (chunk.GetU16(value)) {
      mode = value;
      if (chunk.GetU16(value)) {
        output = value;
        if (chunk.GetU32(value)) {
          filter = value;
          if (chunk.GetU16(value)) SetPriority(value);
        }
      }
    }
  }
  // Mode, output and filter are collected and applied together, after the universe and priority
  // are set.
  ApplyRead(mode, output, filter);
}

// A finished edit is told apart by the address of the field that sent it and is consumed here;
// everything else goes on to the base window.
LMessage CSacnWin::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix) && in.Origin() == &m_universe_field) {
    Rebind();
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && in.Origin() == &m_priority) {
    ApplyPriority();
    return LMessage::Empty();
  }
  return CNetBaseWin::Handle(in);
}
