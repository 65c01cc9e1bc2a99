/*
 * Runs one peer-to-peer DMX link over UDP, both as the side that asks and as the side that
 * accepts. Calls, received packets and timers do not send directly: they set flags in m_pending,
 * and Schedule turns one flag at a time into a packet whenever the port can send. Supervision
 * notices silence and drives retries, while the other timers set flags for keep-alives, full
 * frames and delayed refusals. State changes and incoming requests reach the parent through events
 * in m_notes, and received frames through a direct message. Public calls take the host lock
 * because they share all this with the handlers.
 */
#include "remote/peernet/peer_net.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/net/net_interfaces.h"

namespace {

// A request holds three header bytes, the sender's key in bytes 3 to 6, and the password from byte
// 7.
constexpr size_t kRequestKeyOffset = 3;
constexpr size_t kRequestPasswordOffset = 7;

// Peers retired and not yet closed: reachable until the worker ends them.
struct RetiredPeers {
  // Taken after the host lock in both places that use it; the opposite order could deadlock.
  std::mutex mutex;
  std::vector<CPlomNetPeer*> peers;
};
RetiredPeers& Retired() {
  static auto* retired = new RetiredPeers;  // never destroyed: the worker may outlive static destruction
  return *retired;
}

uint32_t BigEndian32(std::span<const uint8_t> bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

bool CPlomNetPeer::IsOwnAddress(uint32_t address) {
  return (address >> 24) == 127 || FindBroadcastIface(address);
}

CPlomNetPeer::CPlomNetPeer(LHandler* parent, LAsyncHost* host, std::unique_ptr<CUDPPort> port)
    : LHandler(parent),
      m_host(host),
      m_port(port ? std::move(port) : std::make_unique<CBsdUDPPort>(this, host)),
      m_notes(std::make_unique<Notes>(this, host)),
      m_random(host->Now()),
      m_own_key(PeerKeyOf("")),
      m_remote_key(PeerKeyOf("")),
      m_supervision(this, host),
      m_resend(this, host),
      m_keep_alive(this, host),
      m_refusal(this, host),
      m_retire(this, host) {
  m_port->SetParent(this);
  m_session = NextRandom();
}

// The lock keeps handlers out while the port closes. Only a retired peer is in the list, so only
// that one has to be removed.
CPlomNetPeer::~CPlomNetPeer() {
  LHostLock lock(*m_host);
  if (m_retiring) {
    RetiredPeers& retired = Retired();
    std::lock_guard list_lock(retired.mutex);
    std::erase(retired.peers, this);
  }
  m_port->Close();
}

// Lets go of a peer without losing its last packet. The owner is cut off first, by dropping the
// events and the parent, so the state change made by Disconnect is no longer reported.
void CPlomNetPeer::Retire(std::unique_ptr<CPlomNetPeer> peer) {
  if (!peer) return;
  LAsyncHost& host = *peer->m_host;
  LHostLock lock(host);
  peer->m_notes.reset();
  peer->SetParent(nullptr);
  peer->Disconnect(kIdle);
  // With no disconnect waiting and no send under way, the unique_ptr destroys the peer on return.
  // Otherwise the peer has to outlive this call until the port has finished.
  if (!peer->m_pending.disconnect && (!peer->m_port->IsOpen() || peer->m_port->CanSend())) return;
  peer->m_retiring = true;
  // This is the upper limit on the wait; the port's Sent message normally shortens it to zero.
  peer->m_retire.Start(kRetireMs);
  RetiredPeers& retired = Retired();
  std::lock_guard list_lock(retired.mutex);
  // From here the peer owns itself and is deleted when m_retire expires.
  retired.peers.push_back(peer.release());
}

int CPlomNetPeer::Listen(uint16_t port) {
  LHostLock lock(*m_host);
  const int result = m_port->Open(port, kSendBufferBytes);
  // Only the first receive starts here; Handle starts each later one.
  if (result == 0 && m_port->CanReceive()) m_port->Receive(m_receive_buffer);
  return result;
}

// Ends the link without telling the other side: the port closes first and the waiting packets are
// discarded. Disconnect is the call that sends word.
void CPlomNetPeer::Close() {
  LHostLock lock(*m_host);
  m_port->Close();
  StopTimers();
  m_refusal.Stop();
  m_active = false;
  m_pending = Pending();
  SetState(kIdle);
}

bool CPlomNetPeer::IsListening() const {
  LHostLock lock(*m_host);
  return m_port->IsOpen();
}

uint16_t CPlomNetPeer::ListeningPort() const {
  LHostLock lock(*m_host);
  return m_port->BoundPort();
}

bool CPlomNetPeer::IsActive() const {
  LHostLock lock(*m_host);
  return m_active;
}

CNetAddr CPlomNetPeer::RemoteAddress() const {
  LHostLock lock(*m_host);
  return m_remote;
}

void CPlomNetPeer::SetOwnPassword(std::string_view password) {
  LHostLock lock(*m_host);
  m_own_password = password;
  m_own_key = PeerKeyOf(password);
}

// Starts asking a peer, and keeps asking until Disconnect or Close, since m_active makes
// supervision repeat the request. Does nothing while the port is closed.
void CPlomNetPeer::Connect(const CNetAddr& remote, std::string_view password) {
  LHostLock lock(*m_host);
  if (!m_port->IsOpen()) return;
  // Must come before m_remote, its key and the session change, because the disconnect goes to the
  // old peer with the old values.
  if (GetState() == kConnected) QueueDisconnect();
  m_pending.accept = false;
  m_pending.dmx = false;
  m_pending.keep_alive = false;
  m_remote = remote;
  m_remote_password = password;
  m_remote_key = PeerKeyOf(password);
  // A new session number makes late accepts and busy answers to an earlier attempt fail the
  // comparison in Received.
  ++m_session;
  m_active = true;
  // Chosen once per Connect; repeated requests carry the same nonce.
  m_pending.request_nonce = NextRandom();
  m_pending.request = true;
  StopTimers();
  SetState(kConnecting);
  Schedule();
  // Schedule starts this timer only when it sends the request. If the port is busy or a disconnect
  // goes first, this start still guarantees a retry.
  m_supervision.Start(kRequestRetryMs);
}

void CPlomNetPeer::Disconnect(State state) {
  LHostLock lock(*m_host);
  m_pending.request = false;
  m_active = false;
  // Has to run before SetState, as only a connected peer owes the other side a disconnect.
  if (GetState() == kConnected) QueueDisconnect();
  m_pending.accept = false;
  m_pending.dmx = false;
  m_pending.keep_alive = false;
  StopTimers();
  SetState(state);
  Schedule();
}

// Completes a request that ReceivedRequest has noted, using the address, key and nonce stored
// there. m_active stays as it was, so a side that never asked falls back to idle on silence
// instead of asking.
void CPlomNetPeer::Accept() {
  LHostLock lock(*m_host);
  if (GetState() != kConnected) {
    SetState(kConnected);
    m_pending.accept = true;
    m_supervision.Start(kSilenceMs);
    m_keep_alive.Start(kKeepAliveMs);
  }
  Schedule();
}

// Keeps only the newest frame: calls made while the port is busy overwrite one another, so no
// backlog builds up. An equal frame is still announced, but as a short "unchanged" packet.
void CPlomNetPeer::SendDmx(std::span<const uint8_t> frame) {
  LHostLock lock(*m_host);
  frame = frame.first(std::min(frame.size(), kPeerMaxFrameBytes));
  // The length is compared too, so a shorter frame that matches the start of the last one counts
  // as changed.
  if (frame.size() != m_frame_out_count || !std::equal(frame.begin(), frame.end(), m_frame_out.begin())) {
    std::copy(frame.begin(), frame.end(), m_frame_out.begin());
    m_frame_out_count = frame.size();
    m_pending.dmx_changed = true;
  }
  m_pending.dmx = true;
  Schedule();
}

// Copies everything the packet needs, because Connect overwrites the current peer right after this
// call.
void CPlomNetPeer::QueueDisconnect() {
  m_pending.disconnect = true;
  m_pending.disconnect_to = m_remote;
  m_pending.disconnect_key = m_remote_key;
  m_pending.disconnect_session = m_session;
}

void CPlomNetPeer::StopTimers() {
  m_supervision.Stop();
  m_keep_alive.Stop();
  m_resend.Stop();
}

void CPlomNetPeer::NotifyMain(LAsyncEvent* event) {
  if (event) event->Post();
}

// The exchange makes only a real change post an event. m_notes is null once the peer is retired.
void CPlomNetPeer::SetState(State state) {
  if (m_state.exchange(state, std::memory_order_acq_rel) != state) {
    NotifyMain(m_notes ? &m_notes->stat : nullptr);
  }
}

// Takes a refusal, busy answer or disconnect. An asking side shows the state and tries again when
// supervision expires; a side that only accepted goes idle, ready for the next caller.
void CPlomNetPeer::EnterState(State state) {
  m_supervision.Stop();
  m_keep_alive.Stop();
  if (m_active) {
    SetState(state);
    m_supervision.Start(kRequestRetryMs);
  } else {
    SetState(kIdle);
  }
}

bool CPlomNetPeer::FromPeer(const CNetAddr& source) const {
  return source.Equals(m_remote);
}

void CPlomNetPeer::Send(PeerPacket type, uint8_t nonce, uint8_t session,
                        std::span<const uint8_t> payload, uint32_t key, const CNetAddr& to) {
  const size_t length = PeerBuildPacket(type, nonce, session, payload, key, m_send_buffer);
  m_port->SendTo(to, std::span(m_send_buffer).first(length));
}

// Sends at most one packet per call, since all packets share m_send_buffer; the port's Sent
// message calls it again for the next. The order of the tests is the priority: with a disconnect
// and a request both waiting, as after Connect on a live link, the disconnect leaves first and the
// request follows.
void CPlomNetPeer::Schedule() {
  if (!m_port->IsOpen() || !m_port->CanSend()) return;
  Pending& p = m_pending;
  const bool connected = GetState() == kConnected;
  if (p.disconnect) {
    p.disconnect = false;
    Send(PeerPacket::kDisconnect, NextRandom(), p.disconnect_session, {}, p.disconnect_key,
         p.disconnect_to);
  } else if (!connected && p.request) {
    p.request = false;  // asked again when the supervision runs out
    // Gives 1 to 16 extra zero bytes, so requests with the same password differ in length.
    const size_t padding = (NextRandom() & 15) + 1;
    const size_t length = PeerBuildRequest(p.request_nonce, m_session, m_own_key, m_remote_password,
                                           padding, m_remote_key, m_send_buffer);
    m_port->SendTo(m_remote, std::span(m_send_buffer).first(length));
    m_supervision.Start(kRequestRetryMs);
  } else if (connected && p.dmx) {
    p.dmx = false;
    // A frame proves the link is alive as well, so a waiting keep-alive is dropped and its timer
    // restarted.
    p.keep_alive = false;
    if (p.dmx_changed) {
      p.dmx_changed = false;
      const size_t code = PeerRleEncode(std::span(m_frame_out).first(m_frame_out_count), m_code);
      Send(PeerPacket::kDmxData, NextRandom(), m_session, std::span(m_code).first(code), m_remote_key,
           m_remote);
      // Datagrams can be lost, and "unchanged" packets would then leave the receiver on an old
      // frame. When this timer expires, the next SendDmx goes out in full again.
      m_resend.Start(kFullFrameMs);
    } else {
      Send(PeerPacket::kDmxUnchanged, NextRandom(), m_session, {}, m_remote_key, m_remote);
    }
    m_keep_alive.Start(kKeepAliveMs);
  } else if (connected && p.keep_alive) {
    p.keep_alive = false;
    Send(PeerPacket::kKeepAlive, NextRandom(), m_session, {}, m_remote_key, m_remote);
    m_keep_alive.Start(kKeepAliveMs);
  } else if (connected && p.accept) {
    p.accept = false;
    // The header carries the asker's session, so it can match the answer; the payload carries
    // ours, which it expects in our later packets.
    const uint8_t own_session[] = {m_session};
    Send(PeerPacket::kAccept, p.accept_nonce, m_remote_session, own_session, m_remote_key, m_remote);
  } else if (p.busy) {
    p.busy = false;
    Send(PeerPacket::kBusy, NextRandom(), p.busy_session, {}, p.busy_key, p.busy_to);
  } else if (p.refusal_ready) {
    p.refusal = false;
    p.refusal_ready = false;
    // Uses the seed because a request with the wrong password cannot be unscrambled, so the
    // asker's key is unknown here. The asker reads refusals with the same seed.
    Send(PeerPacket::kRefusal, NextRandom(), 0, {}, kPeerSeed, p.refusal_to);
  }
}

// Judges an already unscrambled request: refuse it, offer it to the parent, repeat the accept, or
// answer busy.
void CPlomNetPeer::ReceivedRequest(std::span<uint8_t> packet, const CNetAddr& source) {
  // The password and its terminator must lie inside the datagram: a shorter
  // request is a wrong password, never compared with older buffer bytes.
  const size_t password_end = kRequestPasswordOffset + m_own_password.size();
  // With the password "abc" the end is 10: the packet needs at least 11 bytes and byte 10 must be
  // zero, so "abcd" does not pass for "abc". With no password set, byte 7 must be zero.
  const bool matches =
      packet.size() > password_end &&
      std::equal(m_own_password.begin(), m_own_password.end(),
                 packet.begin() + kRequestPasswordOffset,
                 [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; }) &&
      packet[password_end] == 0;
  if (!matches) {
    // One refusal waits at a time; wrong requests that arrive during the delay get no answer of
    // their own.
    if (!m_pending.refusal) {
      m_pending.refusal = true;
      m_pending.refusal_to = source;
      m_refusal.Start(kRefusalDelayMs);
    }
    return;
  }
  const uint32_t key = BigEndian32(packet.subspan(kRequestKeyOffset, 4));
  const uint8_t session = packet[2];
  const bool connected = GetState() == kConnected;
  // A request that came from this very port would connect the peer to itself; it is answered as
  // busy.
  const bool self = !source.IsIPv6() && m_is_own(source.IPv4Address()) &&
                    source.port == m_port->BoundPort();
  // A new link is taken up when idle, or when the peer we are asking asks us at the same time. The
  // state does not change here: the parent is notified, and Accept does the rest.
  if (!self && (GetState() == kIdle || (FromPeer(source) && !connected))) {
    m_pending.request = false;
    m_pending.dmx = false;
    m_pending.keep_alive = false;
    // The new peer has no earlier frame, so the first one must go out in full.
    m_pending.dmx_changed = true;
    m_remote = source;
    m_remote_key = key;
    m_remote_session = session;
    ++m_session;
    m_pending.accept_nonce = NextRandom();
    NotifyMain(m_notes ? &m_notes->conn : nullptr);
    return;
  }
  // The same session asking again means our accept did not arrive, so it is sent once more without
  // notifying the parent.
  if (!self && connected && FromPeer(source) && session == m_remote_session) {
    m_pending.accept = true;
    m_supervision.Start(kSilenceMs);
    m_keep_alive.Start(kKeepAliveMs);
    return;
  }
  // Everyone else is told busy, under the key and session from their own request. While one answer
  // waits, further ones are dropped.
  if (!m_pending.busy) {
    m_pending.busy = true;
    m_pending.busy_to = source;
    m_pending.busy_key = key;
    m_pending.busy_session = session;
  }
}

void CPlomNetPeer::Received() {
  const size_t length = std::min<size_t>(m_port->ReceivedLength(), m_receive_buffer.size());
  const CNetAddr source = m_port->GetSource();
  if (length < kPeerHeaderBytes) return;
  std::span<uint8_t> packet = std::span(m_receive_buffer).first(length);
  // The type byte travels unscrambled, so it can select the key and the range to unscramble.
  const uint8_t type = packet[0];
  switch (static_cast<PeerPacket>(type)) {
    case PeerPacket::kRefusal:
      PeerScrambler(kPeerSeed).Unscramble(packet.subspan(1));
      break;
    case PeerPacket::kDmxData:
      // Only the nonce and session are scrambled in a frame packet; the run-length code after them
      // is plain.
      PeerScrambler(m_own_key).Unscramble(packet.subspan(1, 2));
      break;
    case PeerPacket::kRequest:
    case PeerPacket::kDisconnect:
    case PeerPacket::kAccept:
    case PeerPacket::kBusy:
    case PeerPacket::kDmxUnchanged:
    case PeerPacket::kKeepAlive:
      PeerScrambler(m_own_key).Unscramble(packet.subspan(1));
      break;
    default:
      return;
  }
  const uint8_t session = packet[2];
  const State state = GetState();
  // Also true after no answer, a refusal or a busy reply, so a late accept still connects.
  const bool asking = state != kIdle && state != kConnected;
  // The session test drops packets left over from an earlier link with the same address.
  const bool from_connected_peer = state == kConnected && session == m_remote_session && FromPeer(source);
  switch (static_cast<PeerPacket>(type)) {
    case PeerPacket::kRefusal:
      if (session == 0 && FromPeer(source) && asking) EnterState(kRefused);
      break;
    case PeerPacket::kRequest:
      ReceivedRequest(packet, source);
      break;
    case PeerPacket::kDisconnect:
      if (from_connected_peer) EnterState(kDisconnected);
      break;
    case PeerPacket::kAccept:
      // Byte 3 holds the peer's session, so a packet without it is useless.
      if (packet.size() >= 4 && asking && session == m_session && FromPeer(source)) {
        m_pending.request = false;
        m_pending.dmx = false;
        m_pending.keep_alive = false;
        m_pending.accept = false;
        m_pending.dmx_changed = true;
        m_remote_session = packet[3];
        SetState(kConnected);
        m_supervision.Start(kSilenceMs);
        m_keep_alive.Start(kKeepAliveMs);
      }
      break;
    case PeerPacket::kBusy:
      if (asking && session == m_session && FromPeer(source)) EnterState(kBusy);
      break;
    case PeerPacket::kDmxData:
      if (from_connected_peer) {
        const auto count = PeerRleDecode(packet.subspan(kPeerHeaderBytes), m_decode);
        if (!count) break;  // a code that runs past the datagram: the frame is dropped
        // The count leaves out the preset zero in byte 0, so a count of 3 copies 4 bytes. Copying
        // only after a complete decode keeps the last good frame when a packet is broken.
        std::copy_n(m_decode.begin(), *count + 1, m_frame_in.begin());
        m_frame_in_count = *count;
        m_supervision.Start(kSilenceMs);
        if (Parent()) LMessage(CPlomNetPeer_Recv, this, Parent()).Send();
      }
      break;
    case PeerPacket::kDmxUnchanged:
      if (from_connected_peer) {
        m_supervision.Start(kSilenceMs);
        // The parent is told as for a new frame, while m_frame_in still holds the previous one.
        if (Parent()) LMessage(CPlomNetPeer_Recv, this, Parent()).Send();
      }
      break;
    case PeerPacket::kKeepAlive:
      if (from_connected_peer) m_supervision.Start(kSilenceMs);
      break;
  }
}

// Runs when an awaited answer or sign of life has not come. The accepting side goes idle; the
// asking side marks the request as due again, and the Schedule call at the end of Handle sends it.
void CPlomNetPeer::SupervisionExpired() {
  m_keep_alive.Stop();
  if (!m_active) {
    m_pending.dmx = false;
    m_pending.keep_alive = false;
    SetState(kIdle);
    return;
  }
  const State state = GetState();
  // Refused, busy and disconnected stay visible during the retries; only connecting and connected
  // turn into no answer.
  if (state == kConnecting || state == kConnected) SetState(kNoAnswer);
  m_pending.dmx = false;
  m_pending.keep_alive = false;
  m_pending.request = true;
  m_supervision.Start(kRequestRetryMs);
}

LMessage CPlomNetPeer::Handle(const LMessage& in) {
  if (in.Is(CUDPPort_Read) && in.Origin() == m_port.get()) {
    Received();
    // The next receive reuses m_receive_buffer, so it may start only after Received has finished
    // with the packet.
    if (m_port->CanReceive()) m_port->Receive(m_receive_buffer);
    Schedule();
    return {};
  }
  if (in.Is(CUDPPort_Sent) && in.Origin() == m_port.get()) {
    // A retired peer whose disconnect is still waiting goes to Schedule first and ends on a later
    // Sent message.
    if (m_retiring && !m_pending.disconnect) {
      m_retire.Start(0);  // ends the peer in the next turn, outside the port's call
    } else {
      Schedule();
    }
    return {};
  }
  if (in.Is(LAsyncTimer_Expire)) {
    if (in.Origin() == &m_retire) {
      // The timer is a member and dies with the peer, so nothing may touch the object between this
      // and the return.
      delete this;
      return {};
    }
    if (in.Origin() == &m_supervision) {
      SupervisionExpired();
    } else if (in.Origin() == &m_resend) {
      // Like the timers below, this only sets a flag, so an expiry while the port is busy is not
      // lost.
      m_pending.dmx_changed = true;
    } else if (in.Origin() == &m_keep_alive) {
      m_pending.keep_alive = true;
    } else if (in.Origin() == &m_refusal) {
      m_pending.refusal_ready = true;
    }
    Schedule();
    return {};
  }
  // Retire drops m_notes, so a note that arrives afterwards must not be compared with its members.
  if (in.Is(LAsyncEvent_Note) && m_notes) {
    if (in.Origin() == &m_notes->stat) {
      if (Parent()) LMessage(CPlomNetPeer_Stat, this, Parent()).Send();
      return {};
    }
    if (in.Origin() == &m_notes->conn) {
      if (Parent()) LMessage(CPlomNetPeer_Conn, this, Parent()).Send();
      return {};
    }
  }
  return LHandler::Handle(in);
}
