/*
 * Moves UDP datagrams in batches through preallocated slots and decides when a socket is worth
 * reading. The receive slots are filled by one recvmmsg and handed out one by one; the send slots
 * are queued, then flushed with sendmmsg, keeping what the socket would not take. The pacer
 * watches the descriptor for its owner and, after a drain that suggests steady traffic, stops
 * watching for input for a short time so that datagrams gather and one wakeup handles several. For
 * that the owner reports its reads through Drained. Pausing relies on a receive buffer large
 * enough for what arrives meanwhile, which the last part requests.
 */
#include "engine/net/udp_batch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "engine/net/socket_options.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"

namespace {

// Error reports read in one go: an ICMP flood cannot hold the loop for long,
// and what is left shows again on the next turn.
constexpr int kMaxErrorsAtOnce = 256;
// Receive attempts that meet an error before Read gives up for this turn.
constexpr int kReadErrorRetries = 8;

// Shared by the whole process, so a capped buffer is logged once, however many sockets ask.
std::atomic<bool> g_buffer_capped_logged{false};

}  // namespace

// --- CUdpReceiveSlots -------------------------------------------------------

struct CUdpReceiveSlots::Storage {
  // Entry k of each array belongs to slot k. The headers hold pointers into the other arrays, so a
  // Storage must not be copied or moved once set up.
  mmsghdr headers[kSlots];
  iovec data[kSlots];
  sockaddr_storage names[kSlots];
  alignas(cmsghdr) uint8_t control[kSlots][kControlBytes];
  uint8_t bytes[kSlots][kSlotBytes];
};

CUdpReceiveSlots::CUdpReceiveSlots() = default;
CUdpReceiveSlots::~CUdpReceiveSlots() = default;

// Storage is kept and reused when it exists. The pointers set here stay valid for its lifetime;
// Read only refreshes the fields that the system overwrites.
bool CUdpReceiveSlots::Allocate() {
  Clear();
  if (m_storage) return true;
  m_storage.reset(new (std::nothrow) Storage);
  if (!m_storage) return false;
  Storage& s = *m_storage;
  for (size_t k = 0; k < kSlots; ++k) {
    s.data[k] = {s.bytes[k], kSlotBytes};
    msghdr& header = s.headers[k].msg_hdr;
    header = msghdr{};
    header.msg_name = &s.names[k];
    header.msg_iov = &s.data[k];
    header.msg_iovlen = 1;
    header.msg_control = s.control[k];
  }
  return true;
}

void CUdpReceiveSlots::Release() noexcept {
  Clear();
  m_storage.reset();
}

// Returns the number of reports removed, at most kMaxErrorsAtOnce. Their content is thrown away;
// only the count is kept.
int CUdpReceiveSlots::DrainErrors(int fd) noexcept {
  int drained = 0;
  while (drained < kMaxErrorsAtOnce) {
    uint8_t discard[64];
    alignas(cmsghdr) uint8_t control[256];
    iovec data{discard, sizeof discard};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ++drained;
  }
  // An error that came without a report is held in the socket's error field:
  // reading it clears it, so poll stops reporting it.
  int pending = 0;
  socklen_t length = sizeof pending;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
  m_errors_read += static_cast<uint64_t>(drained);
  return drained;
}

// Refills only when every datagram of the last batch has been taken, since the slots are
// overwritten. Returns the batch size, 0 when nothing waits or datagrams are still untaken, and -1
// after kReadErrorRetries errors in one call.
int CUdpReceiveSlots::Read(int fd) {
  if (!m_storage || HasNext()) return 0;
  m_count = m_next = 0;
  Storage& s = *m_storage;
  for (int errors = 0;;) {
    for (size_t k = 0; k < kSlots; ++k) {
      // recvmmsg replaces these with the actual lengths and flags, so without a reset the next
      // datagram would be limited to the space the last one used.
      s.headers[k].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
      s.headers[k].msg_hdr.msg_controllen = kControlBytes;
      s.headers[k].msg_hdr.msg_flags = 0;
    }
    const int got = recvmmsg(fd, s.headers, kSlots, MSG_DONTWAIT, nullptr);
    if (got >= 0) {
      m_count = static_cast<size_t>(got);
      return got;
    }
    if (errno == EINTR) continue;
    if (IsWouldBlockError(errno)) return 0;
    // A reported error stands for no datagram of ours: read its report off
    // the error queue (else the socket stays ready) and go on receiving.
    if (DrainErrors(fd) == 0) ++m_errors_read;  // the error came without a report
    if (++errors >= kReadErrorRetries) return -1;
  }
}

// Call only while HasNext holds; there is no check here. The returned bytes point into the slot,
// so they last only until the next Read or Release.
CUdpDatagram CUdpReceiveSlots::Take() noexcept {
  const size_t k = m_next++;
  Storage& s = *m_storage;
  msghdr& header = s.headers[k].msg_hdr;
  CUdpDatagram datagram;
  const size_t length = s.headers[k].msg_len;
  datagram.truncated = (header.msg_flags & MSG_TRUNC) != 0 || length > kSlotBytes;
  datagram.bytes = {s.bytes[k], length < kSlotBytes ? length : kSlotBytes};
  CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&s.names[k]), header.msg_namelen,
                         &datagram.source);
  if (header.msg_controllen > 0) {
    // The packet info tells which interface a datagram came in on. The IPv4 form also gives the
    // destination address, converted to host order; the IPv6 form fills in only the interface.
    for (cmsghdr* control = CMSG_FIRSTHDR(&header); control;
         control = CMSG_NXTHDR(&header, control)) {
      if (control->cmsg_level == IPPROTO_IP && control->cmsg_type == IP_PKTINFO &&
          control->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
        in_pktinfo packet;
        // Copied out rather than cast, because control data need not be aligned for the structure.
        std::memcpy(&packet, CMSG_DATA(control), sizeof packet);
        datagram.interface_index = static_cast<uint32_t>(packet.ipi_ifindex);
        datagram.destination = ntohl(packet.ipi_addr.s_addr);
      } else if (control->cmsg_level == IPPROTO_IPV6 && control->cmsg_type == IPV6_PKTINFO &&
                 control->cmsg_len >= CMSG_LEN(sizeof(in6_pktinfo))) {
        in6_pktinfo packet;
        std::memcpy(&packet, CMSG_DATA(control), sizeof packet);
        datagram.interface_index = packet.ipi6_ifindex;
      }
    }
  }
  return datagram;
}

// --- CUdpSendSlots ----------------------------------------------------------

struct CUdpSendSlots::Storage {
  mmsghdr headers[kSlots];
  iovec data[kSlots];
  sockaddr_storage names[kSlots];
  uint8_t bytes[kSlots][kSlotBytes];
};

CUdpSendSlots::CUdpSendSlots() = default;
CUdpSendSlots::~CUdpSendSlots() = default;

bool CUdpSendSlots::Allocate() {
  Clear();
  if (m_storage) return true;
  m_storage.reset(new (std::nothrow) Storage);
  if (!m_storage) return false;
  Storage& s = *m_storage;
  for (size_t k = 0; k < kSlots; ++k) {
    msghdr& header = s.headers[k].msg_hdr;
    header = msghdr{};
    header.msg_name = &s.names[k];
    header.msg_iov = &s.data[k];
    header.msg_iovlen = 1;
  }
  return true;
}

void CUdpSendSlots::Release() noexcept {
  Clear();
  m_storage.reset();
}

// Copies the datagram, so the caller's buffer is free again on return. False means nothing was
// queued: no storage, no free slot, or too many bytes for one.
bool CUdpSendSlots::Queue(const CNetAddr& destination, uint32_t scope,
                          std::span<const uint8_t> datagram) {
  if (!m_storage || IsFull() || datagram.size() > kSlotBytes) return false;
  Storage& s = *m_storage;
  const size_t k = m_count++;
  if (!datagram.empty()) std::memcpy(s.bytes[k], datagram.data(), datagram.size());
  s.data[k] = {s.bytes[k], datagram.size()};
  s.headers[k].msg_hdr.msg_namelen = destination.ToSockAddr(&s.names[k], scope);
  return true;
}

// True when the queue is finished with, false when the socket is full and the rest waits for
// another Flush. sendmmsg stops at the first datagram that fails: with five queued and the third
// bad, it sends two, the next call reports the error, the third is skipped and the last two go
// out.
bool CUdpSendSlots::Flush(int fd, int* last_error) {
  if (!m_storage) return true;
  while (m_sent < m_count) {
    const int sent = sendmmsg(fd, m_storage->headers + m_sent,
                              static_cast<unsigned>(m_count - m_sent), kSendFlags);
    if (sent > 0) {
      m_sent += static_cast<size_t>(sent);
      *last_error = 0;
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // ENOBUFS is a passing shortage, so the datagrams are kept just as for a full socket.
    if (sent < 0 && (IsWouldBlockError(errno) || errno == ENOBUFS)) return false;
    *last_error = sent < 0 ? errno : EIO;  // the first datagram left is lost; the rest go on
    ++m_sent;
  }
  Clear();
  return true;
}

// --- CUdpPacer --------------------------------------------------------------

CUdpPacer::~CUdpPacer() {
  Detach();
  m_timer.Stop();
}

// Starts with no events watched: nothing is reported as readable or writable until WantRead or
// WantWrite asks for it. A source of 0 means that the host did not accept the descriptor.
bool CUdpPacer::Attach(int fd) {
  Detach();
  m_source = m_host->AddFdSource(fd, 0, [this](short revents) { OnReady(revents); });
  return m_source != 0;
}

void CUdpPacer::Detach() {
  if (m_source != 0) m_host->RemoveFdSource(m_source);
  m_source = 0;
  m_read = m_write = m_holding = m_after_hold_off = false;
  m_timer.Stop();
}

void CUdpPacer::WantRead(bool on) {
  m_read = on;
  Update();
}

void CUdpPacer::WantWrite(bool on) {
  m_write = on;
  Update();
}

// Input is watched only outside a hold-off, while output is unaffected by it. WantRead during a
// hold-off is therefore remembered and takes effect when the timer expires.
void CUdpPacer::Update() {
  if (m_source == 0) return;
  const short events =
      static_cast<short>((m_read && !m_holding ? POLLIN : 0) | (m_write ? POLLOUT : 0));
  m_host->SetFdSourceEvents(m_source, events);
}

// The owner calls this after a read with the number of datagrams and the largest size. It decides
// whether to begin a hold-off.
void CUdpPacer::Drained(size_t count, size_t largest) {
  if (m_after_hold_off) {
    m_after_hold_off = false;
    // The first drain after a hold-off shows whether waiting paid off. If it found nothing,
    // traffic is sparse and the test below becomes stricter.
    m_sparse = count == 0;
    if (m_sparse) m_steady_drains = 0;
  }
  if (count == 0) return;
  const uint32_t now = m_host->Now();
  // Steady means that the last drain was at most one hold-off ago. The signed difference survives
  // wrap-around of the clock: from 0xFFFFFFFE to 2 is 4 ms.
  const bool steady = m_drained_before &&
                      static_cast<int32_t>(now - m_last_drain) <= static_cast<int32_t>(m_hold_off_ms);
  m_last_drain = now;
  m_drained_before = true;
  m_steady_drains = steady ? m_steady_drains + 1 : 0;
  if (m_hold_off_ms == 0 || m_source == 0) return;
  // Normally two datagrams at once, or one in steady traffic, are enough to wait. In sparse
  // traffic it takes a burst of kSparseBurst or a run of kSteadyDrains steady drains.
  if (m_sparse ? count < kSparseBurst && m_steady_drains < kSteadyDrains : count < 2 && !steady)
    return;
  // The drain after a hold-off finds about rate x hold-off datagrams: while
  // that is a small part of the buffer, waiting is safe.
  if (count * (largest + kBufferOverheadBytes) * 4 > m_buffer_bytes) return;
  m_holding = true;
  m_timer.Start(m_hold_off_ms);
  Update();
}

void CUdpPacer::OnReady(short revents) {
  // A poll that began before the owner stopped watching a kind may still
  // report it: that readiness is nobody's business now.
  const short watched = static_cast<short>((m_read && !m_holding ? POLLIN : 0) |
                                           (m_write ? POLLOUT : 0) | POLLERR | POLLHUP | POLLNVAL);
  revents = static_cast<short>(revents & watched);
  if (revents == 0) return;
  ++m_wakeups;
  m_ready(m_owner, revents);
}

LMessage CUdpPacer::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_timer) {
    m_holding = false;
    Update();
    // Calls the owner directly instead of waiting for poll, so what gathered during the hold-off
    // is read at once. The flag is set first, because the owner may call Drained from inside this
    // call.
    if (m_read && m_source != 0) {
      m_after_hold_off = true;
      m_ready(m_owner, POLLIN);
    }
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

// --- Receive buffer ---------------------------------------------------------

size_t SetDmxReceiveBuffer(int fd, int bytes) {
  SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, bytes);
  int got = 0;
  socklen_t length = sizeof got;
  if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &got, &length) != 0) got = 0;
  // Linux reports twice what it grants (the other half pays for bookkeeping).
  if (got / 2 < bytes && !g_buffer_capped_logged.exchange(true)) {
    LogLine("UDP receive buffer: asked for " +
            std::string(FormatULong(static_cast<unsigned long>(bytes)).View()) +
            " bytes, the system allows " +
            std::string(FormatULong(static_cast<unsigned long>(got / 2)).View()) +
            "; raise net.core.rmem_max so that DMX input is not dropped when the worker is late");
  }
  return got > 0 ? static_cast<size_t>(got) : 0;
}

void ResetReceiveBufferLogForTesting() { g_buffer_capped_logged.store(false); }
