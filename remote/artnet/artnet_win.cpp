/*
 * Connects the Net, Sub-Net and Universe fields, the detection check box and the broadcast address
 * to the shared network window. A field edit or a loaded universe binds again. Frames to send
 * become even-length payloads for the stored broadcast address; a received datagram either feeds
 * the bound universe or, with detection on, may post an event that announces another one. The
 * detection flag and the address are stored under the engine lock because the packet hooks read
 * them from the worker.
 */
#include "remote/artnet/artnet_win.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/param_list.h"
#include "foundation/runtime/main_loop.h"
#include "remote/artnet/an_if_mgr.h"
#include "remote/artnet/art_dmx.h"
#include "remote/artnet/artnet_port.h"
#include "remote/module_text_font.h"
#include "ui/draw/font.h"

namespace {

constexpr uint32_t kTextNet = CNetBaseWin::kTextFirstOwn;
constexpr uint32_t kTextSubNet = kTextNet + 1;
constexpr uint32_t kTextUniverse = kTextNet + 2;
constexpr uint32_t kTextDetect = kTextNet + 3;
constexpr std::string_view kDetectKey = "autodet";
constexpr uint16_t kChunkConstant = 1;

}  // namespace

// Returns a reference to one flag for the whole process: the constructor hands its address to the
// base, and the settings functions read and write the same variable.
bool& CArtNetWin::AnyPort() noexcept {
  static bool any_port = false;
  return any_port;
}

void CArtNetWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CArtNetWin>::SaveLastSettings(group);
  group.PutInt(kAnyPortKey, AnyPort() ? 1 : 0);
}

void CArtNetWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CArtNetWin>::LoadLastSettings(group);
  // The current flag is passed as the default, so a group without the key leaves it as it was.
  AnyPort() = group.GetInt(kAnyPortKey, AnyPort() ? 1 : 0) != 0;
}

CArtNetWin::CArtNetWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver,
                       SNetWinLinks links)
    : CNetBaseWin(manager, window_parent, host, driver, std::move(links),
                  SNetWinSetup{kTextsName, kMenuBarName, CArtNetPort::kSenderTimeoutMs, &AnyPort(), &SavedPlace(),
                               kDefaultPlace}),
      m_net_label(this, this),
      m_net(this, this, 0, 0),
      m_subnet_label(this, this),
      m_subnet(this, this, 0, 0),
      m_universe_label(this, this),
      m_universe_field(this, this, 0, 0),
      m_detect(this) {
  for (LTextPane* label : {&m_net_label, &m_subnet_label, &m_universe_label}) label->SetFont(ModuleTextFont());
  m_net_label.SetText(Texts().GetString(kTextNet).View());
  m_subnet_label.SetText(Texts().GetString(kTextSubNet).View());
  m_universe_label.SetText(Texts().GetString(kTextUniverse).View());
  m_detect.SetTitle(Texts().GetString(kTextDetect).View());
  m_net.SetRange(0, kMaxNet, 1);
  m_subnet.SetRange(0, kMaxSubNet, 1);
  m_universe_field.SetRange(0, kMaxUniverse, 1);
  m_net.SetValue(0);
  m_subnet.SetValue(0);
  m_universe_field.SetValue(0);
  // The listener covers later changes; the direct call after it takes the address in force now.
  if (Links().an_mgr) Links().an_mgr->Params().AddListener(this, &CArtNetWin::OnParamsChanged);
  FollowBroadcast();
  FinishSetup();
}

CArtNetWin::~CArtNetWin() {
  // Runs first, while the fields and this class's overrides of the packet hooks still exist. The
  // listener goes next, as it holds a raw pointer to this window.
  StopModule();
  if (Links().an_mgr) Links().an_mgr->Params().RemoveListener(this, &CArtNetWin::OnParamsChanged);
}

// The driver is made first because the window takes a raw pointer to it. With no main loop the
// manager link stays unset, and FollowBroadcast then falls back to the all-ones address.
bool CArtNetWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CNetDriver>(&args.manager, args.host);
  SNetWinLinks links;
  links.hub = CArtNetPort::Instance();
  links.rcv_mode = g_artnet_rcv_mode;
  links.artnet_rcv_mode = g_artnet_rcv_mode;
  if (CMainLoopBase* loop = CMainLoopBase::Current()) links.an_mgr = CAnMgr::Obtain(loop->Loop());
  links.settings = CAppSettings::Instance();
  parts.window = std::make_unique<CArtNetWin>(&args.manager, args.window_parent, args.host, driver.get(),
                                              std::move(links));
  // Moving the owner does not move the driver itself, so the pointer the window holds stays valid.
  parts.driver = std::move(driver);
  return true;
}

uint32_t CArtNetWin::GetUniverse() const {
  auto& self = const_cast<CArtNetWin&>(*this);
  // With the fields in range the three parts share no bits: 127, 15 and 15 give 0x7FFF, the
  // largest word.
  return FieldValue(self.m_net, 0, kMaxNet) << 8 | FieldValue(self.m_subnet, 0, kMaxSubNet) << 4 |
         FieldValue(self.m_universe_field, 0, kMaxUniverse);
}

void CArtNetWin::SetUniverse(uint32_t universe) {
  // Net is clamped while the other two are masked: 0x8123 has 129 in its upper byte and shows as
  // 127, 2 and 3.
  m_net.SetValue(static_cast<float>(std::min<uint32_t>(universe >> 8, kMaxNet)));
  m_subnet.SetValue(static_cast<float>(universe >> 4 & kMaxSubNet));
  m_universe_field.SetValue(static_cast<float>(universe & kMaxUniverse));
  // Binding once, after the three fields are set, avoids a universe mixed from old and new parts.
  Rebind();
}

void CArtNetWin::SetDetectsUniverse(bool on) {
  m_detect.SetChecked(on);
  {
    LHostLock lock(*Host());
    m_autodet = on;
  }
  // Comes after the flag is stored, since InspectsOtherUniverses answers from it.
  FollowDatagrams();
}

void CArtNetWin::OnParamsChanged(void* self, LRecChange& /*change*/) {
  static_cast<CArtNetWin*>(self)->FollowBroadcast();
}

void CArtNetWin::FollowBroadcast() {
  // Looked up before the lock is taken, so the lock covers just the store.
  const uint32_t broadcast = Links().an_mgr ? Links().an_mgr->IfMgr().BroadcastAddress() : CAnIfMgr::kAllOnes;
  LHostLock lock(*Host());
  m_broadcast = broadcast;
}

void CArtNetWin::UpdateOwnControls(bool receiving) {
  m_detect.ChangeState(receiving ? LPaneState::kShow : LPaneState::kHide);
}

uint32_t CArtNetWin::BuildPayload(const CDmxFrame& frame, std::span<uint8_t, 512> payload, CNetAddr& destination) {
  // Index 0 of the frame is the start code, which ArtDmx does not carry: a length of 513 gives 512
  // slots. The subtraction counts on a length of at least 1.
  uint32_t count = std::min<uint32_t>(frame.Length() - 1, kArtDmxMaxSlots);
  std::copy_n(frame.Data().begin() + 1, count, payload.begin());
  // An odd count is at most 511, so the added zero still fits the payload.
  if (count % 2 != 0) payload[count++] = 0;
  destination = CNetAddr::IPv4(m_broadcast, kArtNetUdpPort);
  return count;
}

void CArtNetWin::InspectDatagram(std::span<const uint8_t> datagram) {
  const std::optional<SArtDmxData> dmx = ParseArtDmx(datagram);
  if (!dmx) return;
  if (dmx->universe != BoundUniverse()) {
    // A word above 0x7FFF would need a Net above 127, which the field cannot hold.
    if (!m_autodet || dmx->universe > 0x7FFF) return;
    const uint32_t now = Host()->Now();
    // Unsigned subtraction stays right when the clock wraps: 0x100 minus 0xFFFFFF00 is 512 ms.
    if (now - LastArrival() < kDetectSilenceMs) return;
    m_detected_universe = dmx->universe;
    // Counting the detection as an arrival restarts the silence period, so the next foreign
    // datagrams do not post again before the main thread has switched.
    SetLastArrival(now);
    m_detect_event.Post();
    return;
  }
  // With no sender chosen, nothing is taken on this path.
  if (SourceFilter() != 0) TakeData(dmx->slot_bytes.first(std::min<size_t>(dmx->slot_bytes.size(), kArtDmxMaxSlots)), false);
}

// The order and widths must match ReadNetChunk. A missing output selection, which is negative, is
// written as 0.
void CArtNetWin::WriteNetChunk(LChunkWriter& chunk) {
  chunk.PutU16(static_cast<uint16_t>(GetUniverse()));
  chunk.PutU16(static_cast<uint16_t>(GetMode()));
  chunk.PutU16(kChunkConstant);
  chunk.PutU16(m_autodet ? 1 : 0);
  chunk.PutU16(static_cast<uint16_t>(std::max(OutputPopup().GetSelection(), 0)));
  chunk.PutU32(SourceFilter());
}

// A chunk that ends early is applied as far as it goes: the locals start from the window's current
// values, so one holding just two words changes the universe and the mode and keeps the rest.
void CArtNetWin::ReadNetChunk(LChunkReader& chunk) {
  long mode = GetMode();
  long output = OutputPopup().GetSelection();
  uint32_t filter = SourceFilter();
  uint32_t value = 0;
  if (chunk.GetU16(value)) {
    SetUniverse(value);
    if (chunk.GetU16(value)) {
      mode = value;
      // The first read steps over the constant word; the second replaces it with the detection
      // flag.
      if (chunk.GetU16(value) && chunk.GetU16(value)) {
        SetDetectsUniverse(value != 0);
        if (chunk.GetU16(value)) {
          output = value;
          if (chunk.GetU32(value)) filter = value;
        }
      }
    }
  }
  ApplyRead(mode, output, filter);
}

void CArtNetWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kDetectKey, m_autodet ? 1 : 0);
  CNetBaseWin::WriteKeys(node);
}

void CArtNetWin::ReadKeys(LPrefNode& node) {
  SetDetectsUniverse(node.GetInt(kDetectKey, m_autodet ? 1 : 0) != 0);
  CNetBaseWin::ReadKeys(node);
}

LMessage CArtNetWin::Handle(const LMessage& in) {
  // The origin is compared because the same message from another control belongs to the base.
  if (in.Is(LStdCheck_Change) && in.Origin() == &m_detect) {
    SetDetectsUniverse(m_detect.IsChecked());
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && (in.Origin() == &m_net || in.Origin() == &m_subnet || in.Origin() == &m_universe_field)) {
    Rebind();
    return LMessage::Empty();
  }
  return CNetBaseWin::Handle(in);
}
