#include "engine/net/net_dmx_merge.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/net/udp_mux.h"
#include "engine/net/udp_port.h"

namespace {

std::atomic<uint32_t> g_resend_ms{CNetDmxMerge::kDefaultResendMs};

// Milliseconds from `earlier` to `later` across the 32-bit wrap.
int32_t Elapsed(uint32_t later, uint32_t earlier) noexcept {
  return static_cast<int32_t>(later - earlier);
}

}  // namespace

// --- Transports ---------------------------------------------------------------

CNetDmxSockTransport::CNetDmxSockTransport(LAsyncHost* host, CNetDmxMerge* hub)
    : LHandler(nullptr),
      m_hub(hub),
      m_sock(std::make_unique<CUdpRecvSock>(host, this, &CNetDmxSockTransport::OnSocket)),
      m_flush(this, host) {}

CNetDmxSockTransport::~CNetDmxSockTransport() { m_sock->Close(); }

CNetDmxTransport::SendResult CNetDmxSockTransport::Send(const CNetAddr& destination,
                                                        std::span<const uint8_t> datagram) {
  if (!m_sock->IsOpen()) return SendResult::kLost;
  if (datagram.size() > CUdpSendSlots::kSlotBytes) {
    const int sent = m_sock->SendTo(destination, datagram);
    if (sent > 0) return SendResult::kSent;
    return sent == 0 ? SendResult::kWouldBlock : SendResult::kLost;
  }
  if (!m_sock->QueueSend(destination, datagram)) {
    // The slots are full: what they hold must leave first.
    const int flushed = Flush();
    if (flushed == 0) return SendResult::kWouldBlock;
    if (flushed < 0 || !m_sock->QueueSend(destination, datagram)) return SendResult::kLost;
  }
  m_flush.Post();
  return SendResult::kSent;
}

int CNetDmxSockTransport::Receive(CNetAddr* source, std::span<uint8_t> buffer) {
  return m_sock->RecvFrom(source, buffer);
}

int CNetDmxSockTransport::Flush() { return m_sock->FlushSends(); }

LMessage CNetDmxSockTransport::Handle(const LMessage& in) {
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_flush) {
    Flush();  // a would-block brings kWritable, which flushes again
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

void CNetDmxSockTransport::OnSocket(void* self, uint32_t kind) {
  auto* transport = static_cast<CNetDmxSockTransport*>(self);
  if (kind == CUdpRecvSock::kWritable && transport->Flush() == 0) return;  // still full
  CNetDmxMerge::OnTransport(transport->m_hub, kind == CUdpRecvSock::kWritable ? 1 : 0);
}

CNetDmxMuxTransport::CNetDmxMuxTransport(LAsyncHost* host, CNetDmxMerge* hub,
                                         const CUdpMuxConfig& config)
    : m_hub(hub),
      m_mux(std::make_unique<CUdpMux>(host, this, &CNetDmxMuxTransport::OnMux, config)) {
  m_mux->Start();
}

CNetDmxMuxTransport::~CNetDmxMuxTransport() { m_mux->Stop(); }

CNetDmxTransport::SendResult CNetDmxMuxTransport::Send(const CNetAddr& destination,
                                                       std::span<const uint8_t> datagram) {
  const int sent = m_mux->Send(destination, datagram);
  if (sent > 0) return SendResult::kSent;
  // Not connected: code 1 follows once it is (or code 2 when it gives up).
  if (sent < 0) return m_mux->IsStopped() ? SendResult::kLost : SendResult::kWouldBlock;
  return SendResult::kLost;  // the ring was full and dropped it
}

int CNetDmxMuxTransport::Receive(CNetAddr* source, std::span<uint8_t> buffer) {
  return m_mux->Receive(source, buffer);
}

void CNetDmxMuxTransport::OnMux(void* self, uint32_t code) {
  CNetDmxMerge::OnTransport(static_cast<CNetDmxMuxTransport*>(self)->m_hub, code);
}

// --- Universe -----------------------------------------------------------------

CNetDmxUniverse::CNetDmxUniverse(CNetDmxMerge* hub, LAsyncHost* host, uint32_t number)
    : LHandler(hub),
      m_hub(hub),
      m_host(host),
      m_number(number),
      m_last_send_tick(host->Now()),
      m_timer(this, host) {}

LMessage CNetDmxUniverse::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_timer) {
    SendTick();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

void CNetDmxUniverse::NotifyAll(const CNetDmxEvent& event) const {
  for (const CNetDmxClient* client : m_head.clients) client->Notify(event);
}

uint32_t CNetDmxUniverse::RepeatMs() const {
  return std::min(CNetDmxMerge::GlobalResendMs(), m_hub->KeepAliveMs());
}

void CNetDmxUniverse::UpdateMask() {
  DmxMask mask;
  for (const CNetDmxClient* client : m_head.clients) mask.Or(client->m_mask);
  m_received.SetMask(mask);
  m_head.merge_current = false;  // the next packet merges under the new mask
  CNetDmxEvent event;
  event.kind = CNetDmxEvent::kMaskChanged;
  NotifyAll(event);
}

void CNetDmxUniverse::DataChanged() {
  if (m_sent_length == 0) {
    m_timer.Start(0);
    return;
  }
  const int32_t wait = Elapsed(m_last_send_tick, m_host->Now()) +
                       static_cast<int32_t>(CNetDmxMerge::kChangeSpacingMs);
  m_timer.Start(
      static_cast<uint32_t>(std::clamp<int32_t>(wait, 0, CNetDmxMerge::kChangeSpacingMs)));
}

void CNetDmxUniverse::SendTick() {
  const uint32_t now = m_host->Now();
  uint8_t merged[512];
  uint32_t length = 0;
  int best = -1;
  for (CNetDmxClient* client : m_head.clients) {
    if (client->m_length == 0) continue;
    if (Elapsed(now, client->m_data_tick) >= static_cast<int32_t>(CNetDmxMerge::kStaleMs)) {
      client->m_length = 0;  // stale: out until it sends again
      continue;
    }
    if (client->m_priority < best) continue;
    if (client->m_priority > best) {
      std::memset(merged, 0, sizeof merged);
      length = 0;
      best = client->m_priority;
    }
    for (uint32_t i = 0; i < client->m_length; ++i)
      merged[i] = std::max(merged[i], client->m_data[i]);
    length = std::max(length, client->m_length);
  }
  if (length == 0) {
    m_sent_length = 0;
    m_timer.Stop();
    return;
  }
  uint32_t delay;
  if (length != m_sent_length || std::memcmp(merged, m_sent, length) != 0) {
    delay = m_sent_length != 0 ? CNetDmxMerge::kChangeSpacingMs : 0;
    m_sent_length = length;
    std::memcpy(m_sent, merged, length);
  } else {
    delay = RepeatMs();
  }
  m_send_priority = static_cast<uint8_t>(best);
  // A last send further back than the delay (or, after a very long silence,
  // seemingly ahead across the wrap) allows sending now.
  const int32_t wait = std::min(Elapsed(m_last_send_tick, now) + static_cast<int32_t>(delay),
                                static_cast<int32_t>(delay));
  if (wait < 1) {
    SendNow();
  } else {
    m_timer.Start(static_cast<uint32_t>(wait));
  }
}

void CNetDmxUniverse::SendNow() {
  if (m_sent_length == 0) return;           // nothing live to send any more
  if (!m_hub->SendUniverse(*this)) return;  // parked until the transport can send
  m_last_send_tick = m_host->Now();
  m_timer.Start(RepeatMs());
}

uint32_t CNetDmxUniverse::FindSender(uint32_t source, bool* found) const noexcept {
  const SenderEntry* const senders = m_head.senders;
  const SenderEntry* end = senders + m_head.sender_count;
  const SenderEntry* at =
      std::lower_bound(senders, end, source,
                       [](const SenderEntry& entry, uint32_t id) { return entry.source < id; });
  *found = at != end && at->source == source;
  return static_cast<uint32_t>(at - senders);
}

void CNetDmxUniverse::FreeSlot(uint32_t k) noexcept {
  m_slot_frames[k].length = 0;
  m_head.slot_length[k] = 0;
}

bool CNetDmxUniverse::ExpireSenders(uint32_t now, uint32_t timeout_ms) {
  const auto timeout = static_cast<int32_t>(timeout_ms);
  SenderEntry* const senders = m_head.senders;
  bool changed = false;
  bool freed = false;
  for (uint32_t i = m_head.sender_count; i-- > 0;) {
    if (Elapsed(now, senders[i].tick) < timeout) continue;
    for (uint32_t k = 0; k < kMergedSenders; ++k) {
      if (m_head.slot_length[k] != 0 && m_head.slot_source[k] == senders[i].source) {
        FreeSlot(k);
        freed = true;
      }
    }
    std::copy(senders + i + 1, senders + m_head.sender_count, senders + i);
    --m_head.sender_count;
    changed = true;
  }
  if (freed) {
    m_head.merge_current = false;
    // The masked channels the departed sender set last would keep its level
    // for as long as the other sender repeats itself unchanged.
    const DmxFrame* remaining = nullptr;
    for (const DmxFrame& frame : m_slot_frames) {
      if (frame.length != 0) remaining = &frame;
    }
    m_received.ReleaseMasked(remaining);
  }
  return changed;
}

void CNetDmxUniverse::MergeSender(uint32_t source, std::span<const uint8_t> slots, uint32_t now,
                                  uint32_t timeout_ms) {
  ReceiveHead& head = m_head;
  bool changed = false;
  bool found = false;
  uint32_t at = FindSender(source, &found);
  if (!found && head.sender_count == kMaxSenders) {
    // Full: a silent entry may make room.
    changed = ExpireSenders(now, timeout_ms);
    at = FindSender(source, &found);
  }
  const bool listed = found || head.sender_count < kMaxSenders;
  if (found) {
    head.senders[at].tick = now;
  } else if (listed) {
    std::copy_backward(head.senders + at, head.senders + head.sender_count,
                       head.senders + head.sender_count + 1);
    head.senders[at] = {source, now};
    ++head.sender_count;
    changed = true;
  }
  if (ExpireSenders(now, timeout_ms)) changed = true;

  int chosen = -1;
  if (listed) {
    for (uint32_t k = 0; k < kMergedSenders; ++k) {
      if (head.slot_length[k] >= 2 && head.slot_source[k] == source) {
        chosen = static_cast<int>(k);
        break;
      }
      if (head.slot_length[k] < 2) chosen = static_cast<int>(k);
    }
  }
  bool repeated = false;
  uint32_t merged = 0;
  if (chosen >= 0) {
    const auto k = static_cast<uint32_t>(chosen);
    DmxFrame& previous = m_slot_frames[k];
    const std::span<const uint8_t> levels = slots.first(std::min<size_t>(slots.size(), 512));
    // A sender repeating its last frame, with nothing else changed since the
    // last merge, leaves the merged frame as it is: most DMX packets repeat,
    // and this skips rewriting two frames per packet.
    repeated =
        head.merge_current && !changed && head.slot_length[k] >= 2 &&
        head.slot_source[k] == source && head.slot_length[k] == levels.size() + 1 &&
        std::memcmp(previous.data.data() + 1, levels.data(), levels.size()) == 0;
    if (!repeated) {
      head.slot_source[k] = source;
      m_received.TrackChanges(levels, previous);
      head.slot_length[k] = previous.length;
      uint32_t count = 0;
      for (const DmxFrame& frame : m_slot_frames) {
        if (frame.length == 0) continue;
        if (count++ == 0) {
          m_received.MergeFrom(frame);
        } else {
          m_received.MergeMax(frame);
        }
      }
      head.merged_length = static_cast<uint16_t>(m_received.Frame().Length());
      head.merged_senders = static_cast<uint8_t>(count);
      head.merge_current = true;
    }
    merged = head.merged_senders;
  }
  if (changed) {
    CNetDmxEvent event;
    event.kind = CNetDmxEvent::kSendersChanged;
    NotifyAll(event);
  }
  if (chosen < 0) return;
  // A repeat changed nothing and called no one: the merged frame's length is
  // the one noted at its merge (its own field is a line further away).
  const uint32_t length = repeated ? head.merged_length : m_received.Frame().Length();
  if (length >= 2) {
    CNetDmxEvent event;
    event.kind = CNetDmxEvent::kMergedData;
    event.data = m_received.Frame().data.data() + 1;
    event.count = length - 1;
    event.senders_merged = merged;
    NotifyAll(event);
  }
}

// --- Hub ----------------------------------------------------------------------

CNetDmxMerge::CNetDmxMerge(LHandler* parent, LAsyncHost* host)
    : LHandler(parent), m_host(host), m_signal(this, host) {}

CNetDmxMerge::~CNetDmxMerge() {
  LHostLock lock(*m_host);
  m_transport.reset();
  m_pending.UnlinkAll();
  for (CNetDmxUniverse* universe : m_universes) delete universe;
  m_universes.clear();
  m_universe_numbers.clear();
  m_clients.clear();
}

void CNetDmxMerge::Shutdown() {
  LHostLock lock(*m_host);
  m_transport.reset();
  m_mode = Mode::kNone;
  m_transport_failed = false;
  for (const auto& client : m_clients) UnbindClient(client.get());
}

void CNetDmxMerge::SetGlobalResendMs(uint32_t ms) noexcept {
  g_resend_ms.store(ms, std::memory_order_relaxed);
}

uint32_t CNetDmxMerge::GlobalResendMs() noexcept {
  return g_resend_ms.load(std::memory_order_relaxed);
}

void CNetDmxMerge::PostPass() {
  if (!m_signal.IsQueued()) m_signal.Post();
}

void CNetDmxMerge::SetTransport(Mode mode) {
  LHostLock lock(*m_host);
  const bool working = mode == Mode::kNone || (m_transport && !m_transport_failed);
  if (mode == m_mode && working) return;
  ReplaceTransport(mode);
}

void CNetDmxMerge::ReplaceTransport(Mode mode) {
  m_transport.reset();
  // Cleared before the new transport exists: it may report failure at once.
  m_transport_failed = false;
  std::unique_ptr<CNetDmxTransport> transport;
  if (mode == Mode::kOwnSocket) {
    auto own = std::make_unique<CNetDmxSockTransport>(m_host, this);
    if (own->Socket().Open(0, CNetAddr::Family::kIPv4, CUdpRecvSock::kNoScope,
                           CUdpRecvSock::PortSharing::kExclusive) == 0) {
      transport = std::move(own);
    }
  } else if (mode == Mode::kProtocol) {
    transport = CreateTransport();
  } else {
    mode = Mode::kNone;
  }
  m_mode = mode;
  m_transport = std::move(transport);  // null here reads as failed
  m_error = false;
  ApplySettings(m_settings);
  PostPass();
}

CNetDmxMerge::Mode CNetDmxMerge::GetMode() {
  LHostLock lock(*m_host);
  return m_mode;
}

CNetDmxMerge::TransportState CNetDmxMerge::GetTransportState() {
  LHostLock lock(*m_host);
  if (m_mode == Mode::kNone) return TransportState::kNone;
  return m_transport && !m_transport_failed ? TransportState::kReady : TransportState::kFailed;
}

void CNetDmxMerge::SetSettings(std::string_view text) {
  LHostLock lock(*m_host);
  m_settings.assign(text);
}

void CNetDmxMerge::OnTransport(void* hub, uint32_t code) {
  auto* self = static_cast<CNetDmxMerge*>(hub);
  if (code == 2) {
    self->m_transport_failed = true;
    return;
  }
  if (code > 1) return;
  if (code == 1) self->m_error = false;
  self->PostPass();
}

LMessage CNetDmxMerge::Handle(const LMessage& in) {
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_signal) {
    ReceiveDatagrams();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

void CNetDmxMerge::ReceiveDatagrams() {
  if (!m_transport) return;
  // The clock is read once a batch of datagrams, not once a datagram: a
  // sender's last-seen tick is only compared with timeouts of seconds.
  struct PassTick {
    explicit PassTick(CNetDmxMerge& hub) : m_hub(hub), m_outer(hub.m_in_pass) {
      m_hub.m_in_pass = true;
    }
    ~PassTick() { m_hub.m_in_pass = m_outer; }
    CNetDmxMerge& m_hub;
    const bool m_outer;
  } pass(*this);
  uint8_t buffer[kParseBytes];
  CNetAddr source;
  uint32_t datagrams = 0;
  for (int count = m_transport->Receive(&source, buffer); count > 0;
       count = m_transport->Receive(&source, buffer)) {
    if (datagrams++ % kTickDatagrams == 0) m_pass_tick = m_host->Now();
    const std::span<const uint8_t> datagram(
        buffer, std::min<size_t>(static_cast<size_t>(count), kParseBytes));
    CNetDmxEvent event;
    event.kind = CNetDmxEvent::kRawDatagram;
    event.data = datagram.data();
    event.count = static_cast<uint32_t>(datagram.size());
    event.source = source;
    if (m_hearing_clients > 0) {
      for (const auto& client : m_clients) {
        if (client->m_hears_datagrams) client->Notify(event);
      }
    }
    ParseDatagram(source.IPv4Address(), datagram);
    if (!m_transport) return;  // a client or the parser changed the transport
  }
  // Each parked element once, in order; one that parks again waits for the
  // next report.
  for (uint32_t left = m_pending.Count();
       left > 0 && !m_error && m_transport && !m_transport_failed; --left) {
    static_cast<CNetDmxPending*>(m_pending.PopFront())->Resend();
  }
}

CNetDmxClient* CNetDmxMerge::AddClient(void* context, CNetDmxClient::Callback callback) {
  std::unique_ptr<CNetDmxClient> client(new CNetDmxClient(context, callback));
  CNetDmxClient* const made = client.get();
  LHostLock lock(*m_host);
  m_clients.push_back(std::move(client));
  ++m_hearing_clients;
  return made;
}

void CNetDmxMerge::RemoveClient(CNetDmxClient* client) {
  if (!client) return;
  std::unique_ptr<CNetDmxClient> gone;
  LHostLock lock(*m_host);
  UnbindClient(client);
  m_pending.Remove(client);
  const auto at = std::find_if(m_clients.begin(), m_clients.end(),
                               [client](const auto& held) { return held.get() == client; });
  if (at == m_clients.end()) return;
  if (client->m_hears_datagrams) --m_hearing_clients;
  gone = std::move(*at);
  m_clients.erase(at);
}

CNetDmxUniverse* CNetDmxMerge::FindUniverse(uint32_t number) const {
  const auto at = std::lower_bound(m_universe_numbers.begin(), m_universe_numbers.end(), number);
  if (at == m_universe_numbers.end() || *at != number) return nullptr;
  return m_universes[static_cast<size_t>(at - m_universe_numbers.begin())];
}

void CNetDmxMerge::BindClient(CNetDmxClient* client, uint32_t universe) {
  if (!client) return;
  LHostLock lock(*m_host);
  if (client->m_universe) {
    if (client->m_universe->m_number == universe) return;
    UnbindClient(client);
  }
  CNetDmxUniverse* record = FindUniverse(universe);
  if (!record) {
    record = new CNetDmxUniverse(this, m_host, universe);
    const auto at = std::lower_bound(m_universe_numbers.begin(), m_universe_numbers.end(), universe);
    const auto index = at - m_universe_numbers.begin();
    m_universe_numbers.insert(at, universe);
    m_universes.insert(m_universes.begin() + index, record);
    UniverseAdded(*record);
  }
  client->m_universe = record;
  record->m_head.clients.push_back(client);
  record->UpdateMask();
  if (client->m_length != 0) record->DataChanged();
}

void CNetDmxMerge::UnbindClient(CNetDmxClient* client) {
  if (!client || !client->m_universe) return;
  LHostLock lock(*m_host);
  CNetDmxUniverse* record = client->m_universe;
  client->m_universe = nullptr;
  std::erase(record->m_head.clients, client);
  if (record->m_head.clients.empty()) {
    m_pending.Remove(record);
    const auto at = std::find(m_universes.begin(), m_universes.end(), record);
    m_universe_numbers.erase(m_universe_numbers.begin() + (at - m_universes.begin()));
    m_universes.erase(at);
    const uint32_t number = record->m_number;
    delete record;
    UniverseRemoved(number);
    return;
  }
  record->UpdateMask();
  // The levels of the client that left leave the merge at once.
  record->DataChanged();
}

void CNetDmxMerge::SetClientPriority(CNetDmxClient* client, uint8_t priority) {
  if (!client) return;
  LHostLock lock(*m_host);
  client->m_priority = priority;
}

void CNetDmxMerge::SetClientHearsDatagrams(CNetDmxClient* client, bool on) {
  if (!client) return;
  LHostLock lock(*m_host);
  if (client->m_hears_datagrams == on) return;
  client->m_hears_datagrams = on;
  if (on) {
    ++m_hearing_clients;
  } else {
    --m_hearing_clients;
  }
}

void CNetDmxMerge::SetClientMask(CNetDmxClient* client, const DmxMask& mask) {
  if (!client) return;
  LHostLock lock(*m_host);
  client->m_mask = mask;
  if (client->m_universe) client->m_universe->UpdateMask();
}

bool CNetDmxMerge::UniverseHasMask(CNetDmxClient* client) {
  if (!client) return false;
  LHostLock lock(*m_host);
  return client->m_universe && client->m_universe->m_received.Mask().Any();
}

void CNetDmxMerge::SetClientData(CNetDmxClient* client, const CNetAddr& destination,
                                 std::span<const uint8_t> slots) {
  if (!client) return;
  const auto count = static_cast<uint32_t>(std::min<size_t>(slots.size(), 512));
  LHostLock lock(*m_host);
  client->m_data_tick = m_host->Now();
  if (client->m_length == count && std::memcmp(client->m_data, slots.data(), count) == 0) return;
  std::memcpy(client->m_data, slots.data(), count);
  client->m_length = count;
  if (CNetDmxUniverse* record = client->m_universe) {
    record->m_destination = destination;
    record->DataChanged();
  }
}

void CNetDmxMerge::GetSources(CNetDmxClient* client, std::vector<uint32_t>* sources,
                              int merged[2]) {
  if (!client) return;
  LHostLock lock(*m_host);
  const CNetDmxUniverse* record = client->m_universe;
  if (!record) return;
  merged[0] = merged[1] = -1;
  int used = 0;
  const auto& head = record->m_head;
  for (uint32_t i = 0; i < head.sender_count; ++i) {
    const uint32_t source = head.senders[i].source;
    if (sources) sources->push_back(source);
    for (uint32_t k = 0; k < CNetDmxUniverse::kMergedSenders; ++k) {
      if (head.slot_length[k] >= 2 && head.slot_source[k] == source && used < 2) {
        merged[used++] = static_cast<int>(i);
        break;
      }
    }
  }
}

void CNetDmxMerge::Receive(uint32_t source, uint32_t universe, std::span<const uint8_t> slots) {
  if (CNetDmxUniverse* record = FindUniverse(universe))
    record->MergeSender(source, slots, ReceiveTick(), SenderTimeoutMs());
}

bool CNetDmxMerge::Send(CNetDmxPending* pending, const CNetAddr& destination,
                        std::span<const uint8_t> datagram) {
  LHostLock lock(*m_host);
  if (!m_error && m_transport && !m_transport_failed) {
    switch (m_transport->Send(destination, datagram)) {
      case CNetDmxTransport::SendResult::kSent:
      case CNetDmxTransport::SendResult::kLost:
        return true;
      case CNetDmxTransport::SendResult::kWouldBlock:
        m_error = true;
        break;
    }
  }
  if (pending && !pending->IsLinked()) m_pending.PushBack(pending);
  return false;
}
