/*
 * Runs one non-blocking IPv4 stream socket as a small state machine driven by the watcher and by
 * posted notices. Calls try the system call at once; when it would block they arm the watcher, and
 * OnReady later resumes the work. Sent and Read go out from OnReady, or through a zero-delay timer
 * when the call finished at once, while state changes and waiting connections are posted as
 * notices that Handle turns into messages for the parent. The descriptor, state and pending
 * transfers are shared between threads under LHostLock, which public calls take and which nests,
 * since Disconnect holds it while calling Close.
 */
#include "engine/net/tcp_port.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/net/socket_options.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"

namespace {

constexpr size_t kHostNameBytes = 400;

// A size of 0 returns before both options, so TCP_NODELAY is set only together with an explicit
// buffer size.
void ApplyOptions(int fd, uint32_t send_buffer_size) {
  if (send_buffer_size == 0) return;
  SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, static_cast<int>(send_buffer_size));
  SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
}

// Works for any call with the signature of getsockname. If the query fails, the caller gets a
// default CNetAddr rather than an error.
CNetAddr AddressOf(int fd, int (*query)(int, sockaddr*, socklen_t*)) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  CNetAddr result;
  if (query(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&address), length, &result);
  }
  return result;
}

}  // namespace

CBsdTCPPort::CBsdTCPPort(LHandler* parent, LAsyncHost* host)
    : CTCPPort(parent),
      m_host(host),
      m_watcher(LFdWatcher::Acquire(host)),
      m_state_notice(this, host),
      m_request_notice(this, host),
      m_sent_timer(this, host),
      m_read_timer(this, host),
      m_accept_timer(this, host) {}

CBsdTCPPort::~CBsdTCPPort() {
  Close();
  m_sent_timer.Stop();
  m_read_timer.Stop();
  m_accept_timer.Stop();
}

void CBsdTCPPort::GetHostAddresses(std::vector<uint32_t>* out) const {
  if (!IsOpen()) return;
  char name[kHostNameBytes] = {};
  if (gethostname(name, sizeof name - 1) != 0) return;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0) return;
  for (const addrinfo* it = list; it; it = it->ai_next) {
    CNetAddr address;
    if (CNetAddr::FromSockAddr(it->ai_addr, it->ai_addrlen, &address))
      out->push_back(address.IPv4Address());
  }
  freeaddrinfo(list);
}

uint16_t CBsdTCPPort::LocalPort() const {
  LHostLock lock(*m_host);
  return m_local_port;
}

// ContinueReceive sets done to the size of a single recv, so this is the length behind the latest
// CTCPPort_Read, not a running total.
uint32_t CBsdTCPPort::ReceivedLength() const {
  LHostLock lock(*m_host);
  return static_cast<uint32_t>(m_receive.done);
}

bool CBsdTCPPort::IsOpen() const {
  LHostLock lock(*m_host);
  return m_fd >= 0;
}

uint32_t CBsdTCPPort::State() const {
  LHostLock lock(*m_host);
  return m_state;
}

// Mirrors the test in Send, which drops a request silently when it fails, so a caller should ask
// here first.
bool CBsdTCPPort::CanSend() const {
  LHostLock lock(*m_host);
  return m_fd >= 0 && m_state == kConnected && !m_send.pending;
}

bool CBsdTCPPort::CanReceive() const {
  LHostLock lock(*m_host);
  return m_fd >= 0 && m_state == kConnected && !m_receive.pending;
}

CNetAddr CBsdTCPPort::GetLocalAddr() const {
  LHostLock lock(*m_host);
  return m_local;
}

CNetAddr CBsdTCPPort::GetPeerAddr() const {
  LHostLock lock(*m_host);
  return m_peer;
}

// Only Connect sets the flag, when the system refuses at once. A connect that fails later shows as
// kConnectFailed instead.
bool CBsdTCPPort::TakeError() {
  LHostLock lock(*m_host);
  const bool error = m_error;
  m_error = false;
  return error;
}

// The descriptor stays in a local until bind and listen have succeeded, so a failure closes it and
// leaves the port as it was. A port that is already open answers 0 without looking at the
// arguments.
int CBsdTCPPort::Open(uint16_t port, uint32_t backlog, uint32_t send_buffer_size) {
  LHostLock lock(*m_host);
  if (m_fd >= 0) return 0;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 2;
  // Has to come before the bind, which is where the system checks whether the address may be
  // reused.
  if (backlog > 0) SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
  if (const int error = BindToAnyIPv4(fd, port); error != 0) {
    close(fd);
    return IsAddressInUseError(error) ? 3 : 2;
  }
  ApplyOptions(fd, send_buffer_size);
  if (backlog > 0 && listen(fd, static_cast<int>(backlog)) != 0) {
    const int error = errno;
    close(fd);
    return IsAddressInUseError(error) ? 3 : 2;
  }
  m_fd = fd;
  m_state = kIdle;
  m_listening = backlog > 0;
  // With port 0 the system picks the number, so it is read back from the socket.
  RecordLocal();
  Register();
  // Picks up a client that has already queued since listen, or arms the watcher if there is none.
  if (m_listening) TryAccept();
  return 0;
}

void CBsdTCPPort::RecordLocal() {
  m_local = AddressOf(m_fd, &getsockname);
  m_local_port = m_local.port;
}

void CBsdTCPPort::Register() {
  m_watcher->AddFd(m_fd, [this](LFdDirection direction) { OnReady(direction); });
}

// Takes over ownership of fd, which Close will later close. State and addresses are filled in
// before Register, so the first readiness report finds a connected port.
void CBsdTCPPort::TakeConnection(int fd, const CNetAddr& peer, uint32_t send_buffer_size) {
  LHostLock lock(*m_host);
  m_fd = fd;
  m_state = kConnected;
  m_peer = peer;
  RecordLocal();
  ApplyOptions(fd, send_buffer_size);
  Register();
}

int CBsdTCPPort::Accept(LHandler* owner, std::unique_ptr<CTCPPort>* out,
                        uint32_t send_buffer_size) {
  LHostLock lock(*m_host);
  if (m_pending_fd < 0) {
    if (out) out->reset();
    return 1;
  }
  const int fd = m_pending_fd;
  // Cleared before TryAccept runs below, because TryAccept does nothing while a connection is
  // pending.
  m_pending_fd = -1;
  int result = 1;
  if (out) {
    auto port = std::make_unique<CBsdTCPPort>(owner, m_host);
    port->TakeConnection(fd, m_pending_peer, send_buffer_size);
    *out = std::move(port);
    result = 0;
  } else {
    close(fd);
  }
  TryAccept();
  return result;
}

// May be called repeatedly and on a port that never opened. It sends no message itself; Disconnect
// and Handle see to CTCPPort_Close. A connection still waiting for a decision is closed too.
void CBsdTCPPort::Close() {
  LHostLock lock(*m_host);
  if (m_pending_fd >= 0) {
    close(m_pending_fd);
    m_pending_fd = -1;
  }
  m_state = kIdle;
  m_accept_timer.Stop();
  m_accept_starved = false;
  if (m_fd < 0) return;
  // Off the watcher before the descriptor goes, so that its number, once
  // reused, is never reported to this port.
  m_watcher->RemoveFd(m_fd);
  close(m_fd);
  m_fd = -1;
  m_listening = false;
  m_send.End();
  m_receive.End();
}

// Works once per opened socket: it needs an idle, non-listening port. The outcome is posted even
// when known at once, so the parent is never called from inside its own Connect.
void CBsdTCPPort::Connect(const CNetAddr& address) {
  LHostLock lock(*m_host);
  if (m_fd < 0 || m_state != kIdle || m_listening) return;
  m_state = kConnecting;
  m_peer = address;
  sockaddr_storage to;
  const socklen_t length = address.ToSockAddr(&to);
  int result;
  do {
    result = connect(m_fd, reinterpret_cast<sockaddr*>(&to), length);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    m_state = kConnected;
    RecordLocal();
    m_state_notice.Post();
  } else if (errno == EINPROGRESS || errno == EALREADY || errno == EISCONN) {
    m_watcher->Arm(m_fd, LFdDirection::kWritable);
  } else {
    m_error = true;
    // Back to idle, so the notice makes Handle close the socket and report CTCPPort_Close. m_error
    // survives that Close for TakeError.
    m_state = kIdle;
    m_state_notice.Post();
  }
}

void CBsdTCPPort::Disconnect() {
  LHostLock lock(*m_host);
  if (m_fd < 0) return;
  Close();
  m_state_notice.Post();
}

void CBsdTCPPort::ShutdownSend() {
  LHostLock lock(*m_host);
  if (m_fd >= 0 && m_state == kConnected) shutdown(m_fd, SHUT_WR);
}

void CBsdTCPPort::Send(std::span<const uint8_t> bytes) {
  LHostLock lock(*m_host);
  if (m_fd < 0 || m_state != kConnected || m_send.pending) return;
  m_send.Start(bytes);
  // Finished at once: the timer reports it after this call returns, so a parent that sends again
  // from CTCPPort_Sent does not recurse.
  if (ContinueSend()) m_sent_timer.Start(0);
}

// Independent of Receive: it reads straight into the caller's buffer and leaves m_receive alone.
// End of stream and hard errors also return 0, but go through Lost, so CTCPPort_Close follows.
int CBsdTCPPort::RecvSome(std::span<uint8_t> buffer) {
  LHostLock lock(*m_host);
  if (m_fd < 0 || m_state != kConnected) return 0;
  while (true) {
    const ssize_t got = recv(m_fd, buffer.data(), buffer.size(), 0);
    if (got > 0) return static_cast<int>(got);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && IsWouldBlockError(errno)) {
      m_watcher->Arm(m_fd, LFdDirection::kReadable);
    } else {
      Lost();
    }
    return 0;
  }
}

void CBsdTCPPort::Receive(std::span<uint8_t> buffer) {
  LHostLock lock(*m_host);
  if (m_fd < 0 || m_state != kConnected || m_receive.pending) return;
  m_receive.Start(buffer);
  if (ContinueReceive()) m_read_timer.Start(0);
}

// For example, from a send of 10,000 bytes the socket has taken 6,000 and the peer acknowledged
// 2,000: 4,000 in the socket plus 4,000 left gives 8,000.
uint32_t CBsdTCPPort::Unsent() const {
  LHostLock lock(*m_host);
  const uint32_t pending = m_send.pending ? static_cast<uint32_t>(m_send.Left()) : 0;
  return (m_fd >= 0 ? UnsentBytes(m_fd) : 0) + pending;
}

uint32_t CBsdTCPPort::Unread() const {
  LHostLock lock(*m_host);
  return m_fd >= 0 ? UnreadBytes(m_fd) : 0;
}

// The connection is gone: the parent hears of it on the main thread.
void CBsdTCPPort::Lost() {
  // The descriptor stays open until Handle processes the notice and calls Close. Meanwhile the
  // state keeps Send, Receive and RecvSome from touching it.
  m_state = kIdle;
  m_state_notice.Post();
}

// Called by Send and again by OnReady, continuing at m_send.done. If the socket takes 6,000 of
// 10,000 bytes and then would block, the next call starts at byte 6,000.
bool CBsdTCPPort::ContinueSend() {
  while (m_send.Left() > 0) {
    const ssize_t sent = send(m_fd, m_send.Next(), m_send.Left(), kSendFlags);
    if (sent > 0) {
      m_send.done += static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && IsWouldBlockError(errno)) {
      m_watcher->Arm(m_fd, LFdDirection::kWritable);
      return false;
    }
    // The transfer stays pending, so no CTCPPort_Sent is reported for it; Close ends it.
    Lost();
    return false;
  }
  m_send.End();
  return true;
}

bool CBsdTCPPort::ContinueReceive() {
  while (true) {
    const ssize_t got = recv(m_fd, m_receive.bytes.data(), m_receive.bytes.size(), 0);
    if (got > 0) {
      m_receive.done = static_cast<size_t>(got);
      m_receive.End();
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && IsWouldBlockError(errno)) {
      m_watcher->Arm(m_fd, LFdDirection::kReadable);
    } else {
      Lost();  // the peer closed, or the connection broke
    }
    return false;
  }
}

// Holds at most one accepted connection at a time. Further clients wait in the system's backlog
// until Accept settles this one and calls here again.
void CBsdTCPPort::TryAccept() {
  if (m_fd < 0 || !m_listening || m_pending_fd >= 0) return;
  while (true) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd =
        accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // ECONNABORTED means that this client gave up while queued; the next one may be fine.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      const int error = errno;
      if (IsOutOfResourcesError(error)) {
        // The connection stays queued and the socket readable: waiting for
        // readability would spin, so wait for the timer instead.
        if (!m_accept_starved) {
          m_accept_starved = true;
          LogLine(std::string("TCP port ") + std::string(FormatULong(m_local_port).View()) +
                  ": cannot accept a connection (" + std::strerror(error) +
                  "); trying again shortly");
        }
        m_accept_timer.Start(kAcceptBackoffMs);
        return;
      }
      // The shortage is over, so a later one is logged again.
      m_accept_starved = false;
      m_watcher->Arm(m_fd, LFdDirection::kReadable);
      return;
    }
    m_accept_starved = false;
    // Reset first, so that an address that cannot be converted does not leave the previous
    // client's in place.
    m_pending_peer = CNetAddr{};
    CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&peer), length, &m_pending_peer);
    m_pending_fd = fd;
    m_request_notice.Post();
    return;
  }
}

void CBsdTCPPort::OnReady(LFdDirection direction) {
  if (m_fd < 0) return;
  if (direction == LFdDirection::kWritable) {
    // Writability only says that the attempt has ended. getpeername succeeds only on a connected
    // socket, which tells success from failure.
    if (m_state == kConnecting) {
      RecordLocal();
      sockaddr_storage peer;
      socklen_t length = sizeof peer;
      m_state = getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0
                    ? kConnected
                    : kConnectFailed;
      m_state_notice.Post();
    } else if (m_send.pending && ContinueSend()) {
      LMessage(CTCPPort_Sent, this, Parent()).Send();
    }
    return;
  }
  if (m_listening) {
    TryAccept();
    return;
  }
  // A pending Receive gets the data first. CTCPPort_RcvA follows in either case, so a parent that
  // answers it with RecvSome may find nothing left and get 0.
  if (m_receive.pending && ContinueReceive()) LMessage(CTCPPort_Read, this, Parent()).Send();
  LMessage(CTCPPort_RcvA, this, Parent()).Send();
}

// Turns the port's own timers and notices, told apart by origin, into messages for the parent. A
// message returned here travels on to the parent.
LMessage CBsdTCPPort::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_sent_timer)
    return {CTCPPort_Sent, this, Parent()};
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_read_timer)
    return {CTCPPort_Read, this, Parent()};
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_accept_timer) {
    LHostLock lock(*m_host);
    // The retry itself happens in OnReady: a connection still queued makes the socket readable as
    // soon as it is armed.
    if (m_fd >= 0 && m_listening) m_watcher->Arm(m_fd, LFdDirection::kReadable);
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_state_notice) {
    LHostLock lock(*m_host);
    // Reads the state at delivery, not at posting. If a connection is made and lost before the
    // notice arrives, the parent hears only CTCPPort_Close.
    if (m_state == kConnected) return {CTCPPort_Connected, this, Parent()};
    if (m_state == kIdle || m_state == kConnectFailed) {
      Close();
      return {CTCPPort_Close, this, Parent()};
    }
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_request_notice)
    return {CTCPPort_Request, this, Parent()};
  if (in.Is(CTCPPort_Request) && in.Origin() == this) {
    // Nobody took the connection: refuse it and take the next one.
    Accept(nullptr, nullptr, 0);
    return LMessage::Empty();
  }
  return CTCPPort::Handle(in);
}
