/*
 * Switches a driver between numbered sources, by hand or by the level of one channel in the
 * driver's input. Each CSwSource keeps its latest network data and a timer that tells whether it
 * is alive; CSwCore owns the sources, picks the active one and hands its data to the driver.
 * Sources report to the core by message, and the core passes the news to its own parent. The
 * setters take the host lock before changing state that the callbacks also use.
 */
#include "levels/switch/sw_sources.h"

#include <algorithm>

#include "engine/net/net_address.h"
#include "engine/net/net_rcv_mode.h"
#include "remote/artnet/art_dmx.h"

CSwSource::CSwSource(LHandler* parent, LAsyncHost* host, CNetDmxMerge* hub, uint8_t index)
    : LHandler(parent),
      m_host(host),
      m_hub(hub),
      m_index(index),
      m_repeat(this, host),
      m_alive_timer(this, host) {
  if (m_hub) {
    m_client = m_hub->AddClient(this, &CSwSource::OnHubEvent);
    m_hub->SetClientHearsDatagrams(m_client, false);
  }
}

CSwSource::~CSwSource() {
  // Leaving the hub first means no event can start the timers again after they are stopped below.
  if (m_hub) m_hub->RemoveClient(m_client);
  LHostLock lock(*m_host);
  m_repeat.Stop();
  m_alive_timer.Stop();
}

uint32_t CSwSource::FilterFromText(std::string_view text) {
  return text.empty() ? kAnySender : ParseIPv4(text);
}

std::span<const uint8_t> CSwSource::Data() const noexcept {
  switch (m_type) {
    case SwSourceType::kArtNet:
      return {m_artnet.data(), m_artnet_length};
    case SwSourceType::kOsc:
      // m_osc_last counts from 1, with 0 for no OSC data yet, hence the minus 1 in the index.
      if (m_osc_last == 0) return {};
      return {m_osc[m_osc_last - 1].bytes.data(), m_osc[m_osc_last - 1].length};
    default:
      return {};
  }
}

void CSwSource::Apply(const SSwSourceSetup& setup) {
  // A stored type above the last known one becomes kNone instead of an invalid enum value.
  m_type = setup.type <= static_cast<uint8_t>(SwSourceType::kOsc)
               ? static_cast<SwSourceType>(setup.type)
               : SwSourceType::kNone;
  m_filter = FilterFromText(setup.sender);
  m_port_address = static_cast<uint32_t>(std::clamp<int32_t>(setup.port_address, 0, 0x7FFF));
  m_osc_address = setup.osc_address;
  // Data of the former settings is not this source's any more.
  m_artnet_length = 0;
  m_osc = {};
  m_osc_last = 0;
  m_repeat.Stop();
  m_alive_timer.Stop();
  // Comes last, so whoever receives the status message finds the old data already gone.
  SetAlive(false);
}

void CSwSource::Rebind() {
  if (!m_hub) return;
  if (m_type == SwSourceType::kArtNet) {
    m_hub->BindClient(m_client, m_port_address);
  } else {
    m_hub->UnbindClient(m_client);
  }
  // Every datagram is looked at only while one sender is chosen.
  m_hub->SetClientHearsDatagrams(m_client,
                                 m_type == SwSourceType::kArtNet && m_filter != kAnySender);
}

void CSwSource::SetAlive(bool alive) {
  // Only a real change sends a message, so MarkAlive may be called for each frame without flooding
  // the parent.
  if (alive == m_alive) return;
  m_alive = alive;
  LMessage(CPlomSwWin_SSrc_Stat, this, Parent()).Send();
}

void CSwSource::MarkAlive(uint32_t ms) {
  SetAlive(true);
  // Each call starts the period afresh; the source counts as dead once a whole period passes
  // without another.
  m_alive_timer.Start(ms);
}

void CSwSource::TakeArtNet(std::span<const uint8_t> slots) {
  // One place is kept for the start code and slots beyond the buffer are dropped. 24 slots give a
  // length of 25.
  const size_t count = std::min(slots.size(), m_artnet.size() - 1);
  m_artnet[0] = 0;
  std::copy_n(slots.begin(), count, m_artnet.begin() + 1);
  m_artnet_length = static_cast<uint16_t>(count + 1);
  MarkAlive(kArtNetAliveMs);
  m_repeat.Start(kRepeatMs);
  LMessage(CPlomSwWin_SSrc_AnRep, this, Parent()).Send();
}

int CSwSource::TakeOsc(COscPattern& pattern, const COscArgList& args) {
  // Returns 0 when nothing was taken, else the number of the buffer that was written, which Data
  // then reads.
  if (m_type != SwSourceType::kOsc) return 0;
  const int result = OscToDmx(m_osc, pattern, args, m_osc_address);
  if (result == 0) return 0;
  m_osc_last = result;
  MarkAlive(kOscAliveMs);
  return result;
}

void CSwSource::OnHubEvent(void* context, const CNetDmxEvent& event) {
  auto& self = *static_cast<CSwSource*>(context);
  if (self.m_type != SwSourceType::kArtNet) return;
  if (event.kind == CNetDmxEvent::kMergedData) {
    // Merged data serves a source open to any sender. With one sender chosen it is ignored, and
    // the raw datagrams below are filtered by address instead.
    if (self.m_filter == kAnySender) self.TakeArtNet({event.data, event.count});
    return;
  }
  if (event.kind != CNetDmxEvent::kRawDatagram || self.m_filter == kAnySender ||
      self.m_filter == 0 || event.source.IsIPv6() || event.source.IPv4Address() != self.m_filter) {
    return;
  }
  const auto parsed = ParseArtDmx({event.data, event.count}, ArtDmxChecks::kOneSender);
  // Raw datagrams are not sorted by port address, so the universe is compared here.
  if (parsed && parsed->universe == self.m_port_address) self.TakeArtNet(parsed->slot_bytes);
}

LMessage CSwSource::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire)) {
    if (in.Origin() == &m_alive_timer) {
      SetAlive(false);
    } else if (in.Origin() == &m_repeat && m_alive && m_type == SwSourceType::kArtNet) {
      m_repeat.Start(kRepeatMs);
      LMessage(CPlomSwWin_SSrc_AnRep, this, Parent()).Send();
    }
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

CSwCore::CSwCore(LHandler* parent, LAsyncHost* host, CNetDriver* driver, CNetDmxMerge* hub,
                 COscInHub* osc, CNetRcvMode* rcv_mode)
    : LHandler(parent), m_host(host), m_driver(driver), m_osc(osc), m_rcv_mode(rcv_mode) {
  for (uint8_t i = 0; i < kSources; ++i)
    m_sources[i] = std::make_unique<CSwSource>(this, host, hub, i + 1);
  // The callbacks are set after the sources exist, because both walk the whole array.
  m_driver->SetCallback(this, &CSwCore::OnInput);
  if (m_osc) m_osc->AddListener(this, &CSwCore::OnOsc);
}

CSwCore::~CSwCore() {
  if (m_artnet_sources > 0 && m_rcv_mode) m_rcv_mode->Release();
  if (m_osc) m_osc->RemoveListener(this, &CSwCore::OnOsc);
  // Both callbacks are detached before the sources are destroyed, so neither can meet an emptied
  // entry.
  m_driver->SetCallback(nullptr, nullptr);
  for (auto& source : m_sources) source.reset();
}

void CSwCore::SetHandChoice(uint8_t choice) {
  LHostLock lock(*m_host);
  // 0 means automatic, and a number past the last source is taken as 0.
  m_hand = choice <= kSources ? choice : 0;
  Choose();
}

void CSwCore::SetSwitchChannel(int32_t channel) {
  LHostLock lock(*m_host);
  // Does not choose anew; the next normal input frame is judged by the new channel.
  m_channel = static_cast<uint32_t>(std::clamp<int32_t>(channel, 1, 512));
}

void CSwCore::ApplySource(uint8_t index, const SSwSourceSetup& setup) {
  if (index < 1 || index > kSources) return;
  CSwSource& source = Source(index);
  const bool was_artnet = source.Type() == SwSourceType::kArtNet;
  {
    LHostLock lock(*m_host);
    source.Apply(setup);
    // The active source may have changed its type, so the driver's mode is set again even if the
    // choice stays.
    Choose();
  }
  source.Rebind();
  const bool is_artnet = source.Type() == SwSourceType::kArtNet;
  if (was_artnet == is_artnet) return;
  const uint32_t before = m_artnet_sources;
  m_artnet_sources = is_artnet ? m_artnet_sources + 1 : m_artnet_sources - 1;
  if (!m_rcv_mode) return;
  // The receive mode is held once for all Art-Net sources together: taken when the count goes from
  // 0 to 1, released when it returns to 0.
  if (before == 0) m_rcv_mode->Hold();
  if (m_artnet_sources == 0) m_rcv_mode->Release();
}

bool CSwCore::SourceAlive(uint8_t index) {
  LHostLock lock(*m_host);
  return Source(index).IsAlive();
}

void CSwCore::Choose() {
  // A hand choice outranks the automatic one. Both are 0 when nothing has chosen yet, and then the
  // driver is left alone.
  uint8_t candidate = m_hand != 0 ? m_hand : m_auto;
  if (candidate == 0) return;
  const bool changed = candidate != m_active;
  m_active = candidate;
  CSwSource& source = Source(m_active);
  m_driver->SetMode(source.Type() == SwSourceType::kInput ? CNetDriver::Mode::kLocal
                                                          : CNetDriver::Mode::kReceived);
  if (!changed) return;
  PutFrom(source);
  Tell(CPlomSwWin_SSrc_Stat, this);
}

void CSwCore::PutFrom(CSwSource& source) {
  const auto data = source.Data();
  // A source without data sends nothing, so a switch to it does not put an empty frame to the
  // driver.
  if (!data.empty()) m_driver->PutReceived(data);
}

void CSwCore::Tell(LEventId id, LHandler* origin) {
  if (Parent()) LMessage(id, origin, Parent()).Send();
}

void CSwCore::OnInput(void* context, CDmxFrame& frame) {
  auto& self = *static_cast<CSwCore*>(context);
  // Only a normal frame's levels choose; an alternate frame (RDM, text)
  // carries no levels.
  if (frame.StartCode() == 0) {
    // Slot 0 is the start code, so channel 5 needs a length of at least 6; a shorter frame chooses
    // source 1.
    const uint8_t choice =
        frame.Length() > self.m_channel && frame[self.m_channel] >= kSwitchLevel ? 2 : 1;
    if (choice != self.m_auto) {
      // Kept up to date even under a hand choice, so going back to automatic picks the right
      // source at once.
      self.m_auto = choice;
      self.Choose();
    }
  }
  // Runs for alternate frames too, as they also show that the input is alive.
  for (auto& source : self.m_sources) {
    if (source->Type() == SwSourceType::kInput) source->MarkAlive(CSwSource::kInputAliveMs);
  }
}

void CSwCore::OnOsc(void* context, COscPattern& pattern, const COscArgList& args) {
  auto& self = *static_cast<CSwCore*>(context);
  for (auto& source : self.m_sources) {
    // TakeOsc stands first so that inactive sources store their data as well; only the active
    // one's goes to the driver.
    if (source->TakeOsc(pattern, args) != 0 && source->Index() == self.m_active)
      self.PutFrom(*source);
  }
}

LMessage CSwCore::Handle(const LMessage& in) {
  if (in.Is(CPlomSwWin_SSrc_AnRep)) {
    auto* source = static_cast<CSwSource*>(in.Origin());
    // The driver is served first, then the parent is told, whether or not the source is active.
    if (source->Index() == m_active) PutFrom(*source);
    Tell(CPlomSwWin_SSrc_AnRep, source);
    return LMessage::Empty();
  }
  if (in.Is(CPlomSwWin_SSrc_Stat)) {
    Tell(CPlomSwWin_SSrc_Stat, in.Origin());
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
