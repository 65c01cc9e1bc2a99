/*
 * Ties a module window's controls to a network driver, the OSC sender and the OSC hub. The
 * controls are the master copy: Start and ReadFields turn them into m_running, m_dest_port and
 * m_address, which the two worker callbacks read. OnFrame carries the driver's frames out, and
 * OnMessage carries hub messages into the driver. Settings read from preferences or a chunk go
 * into the controls first, and Restart then applies them in one go.
 */
#include "remote/osc/osc_win.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/windows/window_style.h"
#include "remote/module_text_font.h"
#include "remote/osc/osc_sender.h"
#include "ui/draw/font.h"

namespace {

constexpr uint32_t kOscFirstLabel = 1;
constexpr uint32_t kOscFirstModeItem = 6;
constexpr uint32_t kOscModeItems = 3;
constexpr uint32_t kOscFirstOutputItem = 9;
constexpr uint32_t kOscOutputItems = 4;
constexpr int32_t kDefaultOutput = 2;

constexpr std::string_view kOscModeKey = "opmode";
constexpr std::string_view kOscOutputKey = "dmxout";
constexpr std::string_view kUdpPortKey = "udpport";
constexpr std::string_view kOscAddressKey = "oscaddr";


}  // namespace

COscWin::COscWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver, COscInHub* hub,
                 COSCSender_UDP* sender)
    : CModuleWin(manager, window_parent, LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowStyle)),
                 &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_hub(hub),
      m_sender(sender),
      m_mode_label(this, this),
      m_output_label(this, this),
      m_port_label(this, this),
      m_port_note(this, this),
      m_address_label(this, this),
      m_opmode(this),
      m_dmxout(this),
      m_udpport(this, this),
      m_oscaddr(this, this),
      m_status_pane(this, this) {
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  m_status_texts.Open(LResKey(kStatusName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  LTextPane* labels[] = {&m_mode_label, &m_output_label, &m_port_label, &m_port_note, &m_address_label};
  for (uint32_t k = 0; k < std::size(labels); ++k) {
    labels[k]->SetFont(ModuleTextFont());
    labels[k]->SetText(m_texts.GetString(kOscFirstLabel + k).View());
  }
  m_status_pane.SetFont(ModuleTextFont());
  for (uint32_t k = 0; k < kOscModeItems; ++k) m_opmode.AddItem(m_texts.GetString(kOscFirstModeItem + k).View());
  for (uint32_t k = 0; k < kOscOutputItems; ++k) m_dmxout.AddItem(m_texts.GetString(kOscFirstOutputItem + k).View());
  m_opmode.Select(0);
  m_dmxout.Select(kDefaultOutput);
  m_udpport.SetText(FormatULong(kDefaultPort).View());
  m_oscaddr.SetText("/dmx");
  PlaceWindow(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  // OnFrame puts exactly one argument in this list, so the room is made here rather than on the
  // worker.
  m_loop_args.reserve(1);
  ShowStatus(kStatusOff);
  ApplyEnabling();
  ApplyOutputMode();
  ReadFields();
  // The callbacks are registered last, since the worker may call them from here on and they use
  // the fields set above.
  if (m_driver) m_driver->SetCallback(this, &OnFrame);
  if (m_hub) m_hub->AddListener(this, &OnMessage);
}

COscWin::~COscWin() {
  // Both callbacks are taken out before Stop and before the members go, so the worker can no
  // longer reach this window through them.
  if (m_hub) m_hub->RemoveListener(this, &OnMessage);
  if (m_driver) m_driver->SetCallback(nullptr, nullptr);
  Stop();
}

bool COscWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  // The driver is made first because the window keeps a plain pointer to it; ownership of both
  // then passes to `parts`.
  auto driver = std::make_unique<CNetDriver>(&args.manager, args.host);
  parts.window = std::make_unique<COscWin>(&args.manager, args.window_parent, args.host, driver.get(), OscInHub(),
                                           OscSender());
  parts.driver = std::move(driver);
  return true;
}

void COscWin::ShowStatus(uint32_t status) {
  m_status = status;
  m_status_text = m_status_texts.GetString(status);
  m_status_pane.SetText(m_status_text.View());
}

void COscWin::Stop() {
  {
    // The worker tests m_running under this lock. Stopping and clearing in one hold means no
    // message can slip a received frame in between the two.
    LHostLock lock(*m_host);
    m_running = Running::kStopped;
    if (m_driver) m_driver->ClearReceived();
  }
  ShowStatus(kStatusOff);
  // The output mode depends on m_running, so it is worked out again after each change of it, here
  // and in Start.
  ApplyOutputMode();
}

void COscWin::Start() {
  const int32_t mode = m_opmode.GetSelection();
  uint32_t status = kStatusOff;
  Running running = Running::kStopped;
  if (mode == 2) {
    running = Running::kReceiving;
    status = kStatusRunning;
  } else if (mode == 1) {
    // Without a sender this counts as a failed open (1), so the window shows kStatusFailed and
    // stays stopped.
    const int opened = m_sender ? m_sender->Open() : 1;
    if (opened == 0) {
      running = Running::kSending;
      status = kStatusRunning;
    } else {
      status = opened == 2 ? kStatusInUse : kStatusFailed;
    }
  }
  {
    // Set only once the port's answer is known, so OnFrame never sends on the strength of an open
    // that was refused.
    LHostLock lock(*m_host);
    m_running = running;
  }
  ShowStatus(status);
  ApplyOutputMode();
}

// Stop comes first even when the mode stays the same, so levels received under the old settings
// are cleared before the new ones apply.
void COscWin::Restart() {
  Stop();
  Start();
  ApplyEnabling();
  ReadFields();
}

void COscWin::ApplyOutputMode() {
  if (!m_driver) return;
  // A negative selection counts as item 0, which keeps the cast to unsigned from giving a huge
  // mode.
  uint32_t mode = static_cast<uint32_t>(std::max(m_dmxout.GetSelection(), 0));
  // Only the mode given to the driver changes; the popup keeps showing item 2, which takes effect
  // again once sending stops.
  if (mode == 2 && m_running == Running::kSending) mode = 0;
  m_driver->SetMode(static_cast<CNetDriver::Mode>(mode));
}

void COscWin::ApplyEnabling() {
  // This goes by the popup and not by m_running, so the fields stay disabled in send mode even
  // when the sender failed to open.
  const int32_t mode = m_opmode.GetSelection();
  const bool port_on = mode != 1;
  const bool address_on = mode == 0;
  for (LPane* pane : {static_cast<LPane*>(&m_udpport), static_cast<LPane*>(&m_port_label),
                      static_cast<LPane*>(&m_port_note)}) {
    pane->ChangeState(port_on ? LPaneState::kEnable : LPaneState::kDisable);
  }
  for (LPane* pane : {static_cast<LPane*>(&m_oscaddr), static_cast<LPane*>(&m_address_label)}) {
    pane->ChangeState(address_on ? LPaneState::kEnable : LPaneState::kDisable);
  }
}

void COscWin::ReadFields() {
  const std::string port = m_udpport.GetText();
  std::string address = m_oscaddr.GetText();
  // The texts are fetched from the controls before the lock is taken, which keeps the worker
  // waiting only for the two assignments.
  LHostLock lock(*m_host);
  // An empty field gives -1, the mark for local delivery; "70000" is held to 65535, and "0" stays
  // 0, for which OnFrame sends nothing.
  m_dest_port = port.empty() ? -1 : static_cast<int32_t>(std::clamp<long>(TextToLong(port.c_str()), 0, 65535));
  m_address = std::move(address);
}

void COscWin::OnFrame(void* context, CDmxFrame& frame) {
  auto& self = *static_cast<COscWin*>(context);
  if (self.m_running != Running::kSending || self.m_address.empty()) return;
  // The length is capped at kMaxLength, so a longer frame is cut rather than sent whole.
  const size_t length = std::min<size_t>(frame.Length(), CDmxFrame::kMaxLength);
  const COscArg blob = COscArg::Blob(frame.Data().first(length));
  if (self.m_dest_port < 0) {
    if (!self.m_hub) return;
    // Compiled anew for each frame: the address may have changed, and matching moves the pattern's
    // state, which Compile resets.
    self.m_loop_pattern.Compile(self.m_address);
    self.m_loop_args.assign(1, blob);
    self.m_hub->Dispatch(self.m_loop_pattern, self.m_loop_args);
    return;
  }
  if (self.m_dest_port == 0 || !self.m_sender) return;
  // The last argument is true because this callback already runs under the engine lock, so Send
  // queues without taking it.
  self.m_sender->Send(CNetAddr::IPv4(COSCSender_UDP::kLocalHost, static_cast<uint16_t>(self.m_dest_port)),
                      self.m_address, std::span<const COscArg>(&blob, 1), true);
}

void COscWin::OnMessage(void* context, COscPattern& pattern, const COscArgList& args) {
  auto& self = *static_cast<COscWin*>(context);
  // The listener stays registered in every mode, so messages arriving while stopped or sending are
  // turned away here.
  if (self.m_running != Running::kReceiving || args.empty() || !self.m_driver) return;
  const int result = OscToDmx(self.m_frames, pattern, args, self.m_address);
  if (result == 0) return;
  // The result is a frame's number counted from 1, with 0 for nothing to pass on; a result of 2
  // picks m_frames[1].
  const SOscDmxFrame& frame = self.m_frames[static_cast<size_t>(result - 1)];
  self.m_driver->PutReceived(std::span<const uint8_t>(frame.bytes.data(), frame.length));
}

void COscWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kOscModeKey, std::max(m_opmode.GetSelection(), 0));
  node.PutInt(kOscOutputKey, std::max(m_dmxout.GetSelection(), 0));
  node.PutString(kUdpPortKey, m_udpport.GetText());
  node.PutString(kOscAddressKey, m_oscaddr.GetText());
  CModuleWin::WriteKeys(node);
}

void COscWin::ReadKeys(LPrefNode& node) {
  // A missing key falls back to the present selection, and a stored number outside the items is
  // held to the nearest one, so 7 becomes 2.
  m_opmode.Select(static_cast<int32_t>(std::clamp<long>(node.GetInt(kOscModeKey, m_opmode.GetSelection()), 0, 2)));
  m_dmxout.Select(static_cast<int32_t>(std::clamp<long>(node.GetInt(kOscOutputKey, m_dmxout.GetSelection()), 0, 3)));
  LStr text;
  if (node.GetString(kUdpPortKey, text)) m_udpport.SetText(text.View());
  text = LStr();
  if (node.GetString(kOscAddressKey, text)) m_oscaddr.SetText(text.View());
  CModuleWin::ReadKeys(node);
  Restart();
}

void COscWin::WriteChunk(LChunkWriter& parent) {
  {
    // The inner scope ends this chunk before the base class writes its own to the same parent.
    LChunkWriter chunk(parent, kTagOsc);
    chunk.PutU16(static_cast<uint16_t>(std::max(m_opmode.GetSelection(), 0)));
    chunk.PutU16(static_cast<uint16_t>(std::max(m_dmxout.GetSelection(), 0)));
    chunk.PutText(m_udpport.GetText());
    chunk.PutText(m_oscaddr.GetText());
  }
  CModuleWin::WriteChunk(parent);
}

void COscWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    // A tag of 0 marks the end of the parent's chunks and is the loop's only way out.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() != kTagOsc) {
      ReadBaseChunk(chunk);
      continue;
    }
    uint32_t value = 0;
    // Each field is applied as soon as it is read. A chunk that ends after its first number
    // therefore changes the mode alone, and the loop goes on to the next chunk.
    if (!chunk.GetU16(value)) continue;
    m_opmode.Select(static_cast<int32_t>(std::min<uint32_t>(value, 2)));
    if (!chunk.GetU16(value)) continue;
    m_dmxout.Select(static_cast<int32_t>(std::min<uint32_t>(value, 3)));
    LStr text;
    if (!chunk.GetText(text)) continue;
    m_udpport.SetText(text.View());
    text = LStr();
    if (!chunk.GetText(text)) continue;
    m_oscaddr.SetText(text.View());
  }
  // Runs once after all chunks, and also when no 'OSCI' chunk was found, so the running state
  // always follows the controls.
  Restart();
}

LMessage COscWin::Handle(const LMessage& in) {
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_opmode) {
    Restart();
    return LMessage::Empty();
  }
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_dmxout) {
    // The output mode needs no restart: the driver takes it directly, and sending or receiving
    // goes on undisturbed.
    ApplyOutputMode();
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Change) && (in.Origin() == &m_udpport || in.Origin() == &m_oscaddr)) {
    ReadFields();
    return LMessage::Empty();
  }
  return CModuleWin::Handle(in);
}
