#include "engine/net/udp_mux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "engine/net/sock_watcher.h"
#include "engine/net/socket_options.h"
#include "foundation/byte_order.h"
#include "foundation/log.h"
#include "foundation/text/numbers.h"

namespace {

// Copies that start together queue here until the server takes them; one
// that finds the queue full tries again shortly (CStreamSock::Connect).
constexpr int kListenBacklog = 128;
constexpr size_t kMaxAbstractName = sizeof(sockaddr_un::sun_path) - 1;  // after the leading NUL
// Errors a receive may report one by one (each a queued error, no datagram)
// before the pass moves on.
constexpr int kUdpErrorRetries = 64;

// An abstract socket address: a NUL, then the name (not NUL-terminated).
bool AbstractAddress(std::string_view name, sockaddr_un* address, socklen_t* length) {
  if (name.empty() || name.size() > kMaxAbstractName) return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path + 1, name.data(), name.size());
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

bool PeerIsOurUser(int fd, uint32_t* peer_uid) {
  *peer_uid = static_cast<uint32_t>(-1);
  return PeerUid(fd, peer_uid) && *peer_uid == geteuid();
}

void LogForeignServer(uint32_t peer_uid) {
  LogLine("UDP multiplexer: the rendezvous belongs to user " +
          std::string(FormatULong(peer_uid).View()) +
          ", not to us; the Art-Net port is not shared");
}

void PutU16(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
}

uint32_t GetU16(const uint8_t* in) { return (uint32_t{in[0]} << 8) | in[1]; }

// The 8-byte header of a stream message and of a ring record.
void PutHeader(uint8_t* out, const CNetAddr& address, size_t length) {
  PutBigU32(out, address.IPv4Address());
  PutU16(out + 4, address.port);
  PutU16(out + 6, static_cast<uint32_t>(length));
}
CNetAddr HeaderAddress(const uint8_t* in) {
  return CNetAddr::IPv4(GetBigU32(in), static_cast<uint16_t>(GetU16(in + 4)));
}
uint32_t HeaderLength(const uint8_t* in) { return GetU16(in + 6); }

constexpr uint8_t kWakeByte = 0x01;
// Descriptors one read takes at most; more are closed by the system.
constexpr size_t kMaxDescriptorsRead = 4;

}  // namespace

// --- CStreamSock ------------------------------------------------------------

int CStreamSock::Listen(std::string_view name) {
  if (IsOpen()) return 0;
  sockaddr_un address;
  socklen_t length;
  if (!AbstractAddress(name, &address, &length)) return 1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(fd, kListenBacklog) != 0) {
    close(fd);
    return 1;
  }
  m_fd = fd;
  m_state.store(kNotConnected, std::memory_order_release);
  Watch(fd);
  Arm(CSockWatcher::kReadable);
  return 0;
}

int CStreamSock::Accept(CStreamSock* out) {
  if (!IsOpen()) return 1;
  while (true) {
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (IsOutOfResourcesError(errno)) return 2;
      Arm(CSockWatcher::kReadable);
      return 1;
    }
    uint32_t peer_uid;
    if (!PeerIsOurUser(fd, &peer_uid)) {
      LogLine("UDP multiplexer: refused a connection of user " +
              std::string(FormatULong(peer_uid).View()));
      close(fd);
      continue;
    }
    out->Adopt(fd);
    Arm(CSockWatcher::kReadable);
    return 0;
  }
}

bool CStreamSock::HasPendingConnection() const {
  if (!IsOpen()) return false;
  pollfd listener{m_fd, POLLIN, 0};
  return poll(&listener, 1, 0) > 0 && (listener.revents & POLLIN) != 0;
}

int CStreamSock::Connect(std::string_view name) {
  Close();
  sockaddr_un address;
  socklen_t length;
  if (!AbstractAddress(name, &address, &length)) return 1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 1;
  m_fd = fd;
  m_state.store(kConnecting, std::memory_order_release);
  Watch(fd);
  int result;
  do {
    result = connect(fd, reinterpret_cast<sockaddr*>(&address), length);
  } while (result != 0 && errno == EINTR);
  if (result != 0 && errno == EINPROGRESS) {
    Arm(CSockWatcher::kWritable);
    return 2;
  }
  if (result != 0 && errno == EAGAIN) {  // the listener's queue is full
    Close();
    return 3;
  }
  uint32_t peer_uid;
  if (result == 0 && PeerIsOurUser(fd, &peer_uid)) {
    m_state.store(kConnected, std::memory_order_release);
    return 0;
  }
  if (result == 0) LogForeignServer(peer_uid);
  Close();
  return 1;
}

void CStreamSock::Adopt(int fd) {
  Close();
  m_fd = fd;
  m_state.store(kConnected, std::memory_order_release);
  Watch(fd);
}

void CStreamSock::Close() {
  m_state.store(kNotConnected, std::memory_order_release);
  if (!IsOpen()) return;
  Unwatch();
  close(m_fd);
  m_fd = -1;
}

void CStreamSock::Watch(int fd) {
  m_on_host = false;
  m_armed = 0;
  if (m_host) {
    m_source = m_host->AddFdSource(fd, 0, [this](short revents) { OnHostReady(revents); });
    m_on_host = m_source != 0;
  }
  if (!m_on_host) CSockWatcher::Register(fd, this, &CStreamSock::OnReady);
}

void CStreamSock::Arm(uint32_t kind) {
  if (!m_on_host) {
    CSockWatcher::Arm(m_fd, kind);
    return;
  }
  m_armed = static_cast<short>(m_armed | (kind == CSockWatcher::kReadable ? POLLIN : POLLOUT));
  if (m_source == 0)
    m_source = m_host->AddFdSource(m_fd, m_armed, [this](short revents) { OnHostReady(revents); });
  m_host->SetFdSourceEvents(m_source, m_armed);
}

void CStreamSock::Unwatch() {
  if (!m_on_host) {
    CSockWatcher::Unregister(m_fd);
    return;
  }
  if (m_source != 0) m_host->RemoveFdSource(m_source);
  m_source = 0;
  m_armed = 0;
  m_on_host = false;
}

void CStreamSock::OnHostReady(short revents) {
  // As with the socket watcher: one callback per arming, and an error or a
  // hang-up counts as readiness of every armed kind.
  const bool error = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  const bool readable = (m_armed & POLLIN) && ((revents & POLLIN) || error);
  const bool writable = (m_armed & POLLOUT) && ((revents & POLLOUT) || error);
  if (!readable && !writable) {
    // An error nobody armed for would be reported every turn: leave the poll
    // until the owner arms again.
    if (error && m_source != 0) {
      m_host->RemoveFdSource(m_source);
      m_source = 0;
    }
    return;
  }
  m_armed = static_cast<short>(m_armed & ~((readable ? POLLIN : 0) | (writable ? POLLOUT : 0)));
  if (m_source != 0) m_host->SetFdSourceEvents(m_source, m_armed);
  if (writable) OnReady(this, CSockWatcher::kWritable);
  if (readable && IsOpen()) OnReady(this, CSockWatcher::kReadable);
}

void CStreamSock::OnReady(void* context, uint32_t kind) {
  auto* self = static_cast<CStreamSock*>(context);
  if (kind == CSockWatcher::kWritable && self->State() == kConnecting) {
    sockaddr_storage peer;
    socklen_t length = sizeof peer;
    bool ours = false;
    if (getpeername(self->m_fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
      uint32_t peer_uid;
      ours = PeerIsOurUser(self->m_fd, &peer_uid);
      if (!ours) LogForeignServer(peer_uid);
    }
    self->m_state.store(ours ? kConnected : kNotConnected, std::memory_order_release);
  }
  if (self->m_callback) self->m_callback(self->m_context, kind);
}

int CStreamSock::Send(std::span<const uint8_t> bytes) { return SendMessage(bytes, -1); }

int CStreamSock::SendWithDescriptor(std::span<const uint8_t> bytes, int descriptor) {
  return SendMessage(bytes, descriptor);
}

int CStreamSock::SendMessage(std::span<const uint8_t> bytes, int descriptor) {
  if (!IsOpen()) return -1;
  iovec data{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (descriptor >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
  }
  while (true) {
    ++m_send_calls;
    const ssize_t sent = sendmsg(m_fd, &message, kSendFlags);
    if (sent > 0) return static_cast<int>(sent);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && IsWouldBlockError(errno)) {
      Arm(CSockWatcher::kWritable);
      return 0;
    }
    return -1;
  }
}

int CStreamSock::RecvWithDescriptor(std::span<uint8_t> buffer, int* descriptor) {
  *descriptor = -1;
  if (!IsOpen()) return -1;
  while (true) {
    ++m_recv_calls;
    iovec data{buffer.data(), buffer.size()};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(int) * kMaxDescriptorsRead)];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(m_fd, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    // Whatever came attached is ours to close, also with no bytes.
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t k = 0; k < count; ++k) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(header) + k * sizeof(int), sizeof fd);
        if (*descriptor < 0 && got > 0) {
          *descriptor = fd;
        } else {
          close(fd);
        }
      }
    }
    if (got > 0) return static_cast<int>(got);
    if (got < 0 && IsWouldBlockError(errno)) {
      Arm(CSockWatcher::kReadable);
      return 0;
    }
    return -1;
  }
}

int CStreamSock::Recv(std::span<uint8_t> buffer) {
  if (!IsOpen()) return -1;
  while (true) {
    ++m_recv_calls;
    const ssize_t got = recv(m_fd, buffer.data(), buffer.size(), 0);
    if (got > 0) return static_cast<int>(got);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && IsWouldBlockError(errno)) {
      Arm(CSockWatcher::kReadable);
      return 0;
    }
    return -1;
  }
}

// --- CUdpMuxLink ------------------------------------------------------------

CUdpMuxLink::CUdpMuxLink(std::unique_ptr<CStreamSock> sock, uint32_t output_bytes)
    : m_sock(std::move(sock)),
      m_input(kInputBytes),
      m_ring(output_bytes),
      m_ring_bytes(output_bytes) {}

CUdpMuxLink::CUdpMuxLink(void* context, CStreamSock::Callback callback)
    : CUdpMuxLink(std::make_unique<CStreamSock>(context, callback)) {}

void CUdpMuxLink::Reset() {
  m_sock->Close();
  m_start = m_have = m_handed = 0;
  m_ring_read = 0;
  m_ring_used = 0;
}

int CUdpMuxLink::Flush() {
  while (m_ring_used > 0) {
    const uint32_t span = std::min(m_ring_used, m_ring_bytes - m_ring_read);
    const int sent = m_sock->Send({m_ring.data() + m_ring_read, span});
    if (sent < 0) return sent;
    if (sent == 0) break;
    m_ring_read = (m_ring_read + static_cast<uint32_t>(sent)) % m_ring_bytes;
    m_ring_used -= static_cast<uint32_t>(sent);
  }
  if (m_ring_used == 0) m_ring_read = 0;
  return 0;
}

bool CUdpMuxLink::Append(const CNetAddr& address, std::span<const uint8_t> payload) {
  const size_t length = payload.size();
  if (length > 0xFFFF || kHeaderBytes + length > m_ring_bytes - m_ring_used) return false;
  uint8_t header[kHeaderBytes];
  const uint32_t ip = address.IPv4Address();
  header[0] = static_cast<uint8_t>(ip >> 24);
  header[1] = static_cast<uint8_t>(ip >> 16);
  header[2] = static_cast<uint8_t>(ip >> 8);
  header[3] = static_cast<uint8_t>(ip);
  PutU16(header + 4, address.port);
  PutU16(header + 6, static_cast<uint32_t>(length));
  uint32_t write_at = (m_ring_read + m_ring_used) % m_ring_bytes;
  for (std::span<const uint8_t> part : {std::span<const uint8_t>(header), payload}) {
    size_t done = 0;
    while (done < part.size()) {
      const size_t chunk = std::min(part.size() - done, size_t{m_ring_bytes - write_at});
      std::memcpy(m_ring.data() + write_at, part.data() + done, chunk);
      done += chunk;
      write_at = static_cast<uint32_t>((write_at + chunk) % m_ring_bytes);
    }
  }
  m_ring_used += static_cast<uint32_t>(kHeaderBytes + length);
  return true;
}

int CUdpMuxLink::WriteFramed(const CNetAddr& address, std::span<const uint8_t> payload) {
  int flushed = Flush();
  if (flushed < 0) return flushed;
  if (payload.empty()) return 0;
  if (!Append(address, payload)) return 0;  // dropped for this link
  flushed = Flush();
  if (flushed < 0) return flushed;
  return static_cast<int>(payload.size());
}

int CUdpMuxLink::QueueFramed(const CNetAddr& address, std::span<const uint8_t> payload) {
  if (!m_sock->IsOpen()) return -1;  // a stream that is gone fails at once, as a write would
  if (payload.empty()) return 0;
  if (m_ring_used >= kFlushAtBytes || kHeaderBytes + payload.size() > m_ring_bytes - m_ring_used) {
    const int flushed = Flush();
    if (flushed < 0) return flushed;
  }
  return Append(address, payload) ? static_cast<int>(payload.size()) : 0;
}

uint32_t CUdpMuxLink::MessageLength() const noexcept {
  return HeaderLength(m_input.data() + m_start);
}

int CUdpMuxLink::ReadFramed(CNetAddr* address, std::span<const uint8_t>* payload) {
  while (true) {
    const uint32_t buffered = m_have - m_start;
    if (buffered >= kHeaderBytes && MessageLength() > m_max_payload) return kReadGarbled;
    // At most kHeaderBytes + 65,535, so the message always fits the buffer.
    const uint32_t need = buffered < kHeaderBytes ? kHeaderBytes : kHeaderBytes + MessageLength();
    if (buffered < need) {
      // Keep the partial message at the front, then read what the stream holds.
      if (m_start > 0) {
        std::memmove(m_input.data(), m_input.data() + m_start, buffered);
        m_start = 0;
        m_have = buffered;
      }
      const int got = m_sock->Recv({m_input.data() + m_have, kInputBytes - m_have});
      if (got == 0) return 0;
      if (got < 0) return buffered > 0 ? kReadGarbled : kReadClosed;  // ended inside a message
      m_have += static_cast<uint32_t>(got);
      continue;
    }
    const uint32_t length = MessageLength();
    if (length == 0) {  // never written by us; skipped so that the link goes on
      m_start += kHeaderBytes;
      continue;
    }
    const uint8_t* message = m_input.data() + m_start;
    *address = HeaderAddress(message);
    *payload = {message + kHeaderBytes, length};
    m_handed = kHeaderBytes + length;
    return static_cast<int>(length);
  }
}

void CUdpMuxLink::Consume() noexcept {
  m_start += m_handed;
  m_handed = 0;
  if (m_start == m_have) m_start = m_have = 0;
}

// --- CUdpMuxRing -------------------------------------------------------------

// The control page: each side's published position on a cache line of its
// own, and the reader's request for a wake byte.
struct CUdpMuxRing::Control {
  alignas(64) std::atomic<uint64_t> head;  // written by the writer
  alignas(64) std::atomic<uint64_t> tail;  // written by the reader
  alignas(64) std::atomic<uint32_t> wake;  // set by the reader, cleared by the writer
};

CUdpMuxRing::Control* CUdpMuxRing::Ctl() const noexcept {
  // Shared with another process: only atomics that need no lock will do.
  static_assert(sizeof(Control) <= kControlBytes);
  static_assert(std::atomic<uint64_t>::is_always_lock_free &&
                std::atomic<uint32_t>::is_always_lock_free);
  return reinterpret_cast<Control*>(m_map);
}

std::span<const uint8_t, CUdpMuxRing::kHelloBytes> CUdpMuxRing::Hello() noexcept {
  static constexpr uint8_t kHello[kHelloBytes] = {'Q',
                                                  'M',
                                                  'R',
                                                  '1',
                                                  static_cast<uint8_t>(kDataBytes >> 24),
                                                  static_cast<uint8_t>(kDataBytes >> 16),
                                                  static_cast<uint8_t>(kDataBytes >> 8),
                                                  static_cast<uint8_t>(kDataBytes)};
  return std::span<const uint8_t, kHelloBytes>(kHello);
}

void CUdpMuxRing::ResetPositions() noexcept {
  m_head = m_published = m_room = 0;
  m_tail = m_released = m_seen_head = 0;
  m_broken = m_garbled = false;
}

bool CUdpMuxRing::Create() {
  Unmap();
  const int fd = memfd_create("quorvane-udpmux-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  // Sealed at its size: the reader can map it without fearing that it
  // shrinks under its reads.
  if (ftruncate(fd, static_cast<off_t>(kMapBytes)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    close(fd);
    return false;
  }
  void* map = mmap(nullptr, kMapBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) {
    close(fd);
    return false;
  }
  m_map = static_cast<uint8_t*>(map);
  m_fd = fd;
  struct stat status {};
  m_identity = fstat(fd, &status) == 0 ? static_cast<uint64_t>(status.st_ino) : 0;
  new (m_map) Control{};
  // Touched now, so that the first burst does not wait for pages.
  std::memset(m_map + kControlBytes, 0, kDataBytes);
  m_room = kDataBytes;
  return true;
}

bool CUdpMuxRing::Attach(int fd) {
  Unmap();
  struct stat status {};
  const int seals = fcntl(fd, F_GET_SEALS);
  bool usable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                static_cast<uint64_t>(status.st_size) == kMapBytes && seals >= 0 &&
                (seals & F_SEAL_SHRINK) != 0;
  void* map = MAP_FAILED;
  if (usable)
    map = mmap(nullptr, kMapBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return false;
  m_map = static_cast<uint8_t*>(map);
  m_identity = static_cast<uint64_t>(status.st_ino);
  // Reads start where the writer is, which must be the start.
  m_seen_head = Ctl()->head.load(std::memory_order_acquire);
  if (m_seen_head > kDataBytes) m_garbled = true;
  return true;
}

void CUdpMuxRing::Unmap() noexcept {
  if (m_map) munmap(m_map, kMapBytes);
  if (m_fd >= 0) close(m_fd);
  m_map = nullptr;
  m_fd = -1;
  ResetPositions();
}

void CUdpMuxRing::CloseDescriptor() noexcept {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

void CUdpMuxRing::CopyIn(uint64_t position, const uint8_t* bytes, size_t length) noexcept {
  uint8_t* data = m_map + kControlBytes;
  const size_t at = static_cast<size_t>(position % kDataBytes);
  const size_t first = std::min(length, kDataBytes - at);
  std::memcpy(data + at, bytes, first);
  if (first < length) std::memcpy(data, bytes + first, length - first);
}

void CUdpMuxRing::CopyOut(uint64_t position, uint8_t* bytes, size_t length) const noexcept {
  const uint8_t* data = m_map + kControlBytes;
  const size_t at = static_cast<size_t>(position % kDataBytes);
  const size_t first = std::min(length, kDataBytes - at);
  std::memcpy(bytes, data + at, first);
  if (first < length) std::memcpy(bytes + first, data, length - first);
}

bool CUdpMuxRing::Put(const CNetAddr& source, std::span<const uint8_t> datagram) {
  if (!m_map || m_broken || datagram.empty() || datagram.size() > kUdpMuxDatagramBytes)
    return false;
  const uint64_t need = kRecordHeaderBytes + datagram.size();
  if (need > m_room) {
    // What the reader has released since; a position behind the last one
    // known or ahead of the writer is impossible.
    const uint64_t tail = Ctl()->tail.load(std::memory_order_acquire);
    if (tail > m_head || m_head - tail > kDataBytes) {
      m_broken = true;
      return false;
    }
    m_room = kDataBytes - (m_head - tail);
    if (need > m_room) return false;
  }
  uint8_t header[kRecordHeaderBytes];
  PutHeader(header, source, datagram.size());
  CopyIn(m_head, header, sizeof header);
  CopyIn(m_head + kRecordHeaderBytes, datagram.data(), datagram.size());
  m_head += need;
  m_room -= need;
  return true;
}

bool CUdpMuxRing::Publish() noexcept {
  if (!m_map || m_published == m_head) return false;
  Control* control = Ctl();
  control->head.store(m_head, std::memory_order_seq_cst);
  m_published = m_head;
  // Pairs with AskWake: either the reader sees the new position, or the
  // writer sees its request.
  return control->wake.exchange(0, std::memory_order_seq_cst) != 0;
}

int CUdpMuxRing::Take(CNetAddr* source, std::span<uint8_t> buffer) {
  if (m_garbled) return kGarbled;
  if (!m_map) return 0;
  if (m_tail == m_seen_head) {
    const uint64_t head = Ctl()->head.load(std::memory_order_acquire);
    if (head < m_tail || head - m_tail > kDataBytes) {
      m_garbled = true;
      return kGarbled;
    }
    m_seen_head = head;
    if (head == m_tail) return 0;
  }
  const uint64_t published = m_seen_head - m_tail;
  uint8_t header[kRecordHeaderBytes];
  if (published < kRecordHeaderBytes) {
    m_garbled = true;
    return kGarbled;
  }
  CopyOut(m_tail, header, sizeof header);
  const uint32_t length = HeaderLength(header);
  if (length == 0 || length > kUdpMuxDatagramBytes || kRecordHeaderBytes + length > published) {
    m_garbled = true;
    return kGarbled;
  }
  const size_t copied = std::min<size_t>(length, buffer.size());
  CopyOut(m_tail + kRecordHeaderBytes, buffer.data(), copied);
  *source = HeaderAddress(header);
  m_tail += kRecordHeaderBytes + length;
  // Released when the reader has caught up, and now and then on the way.
  if (m_tail == m_seen_head || m_tail - m_released >= kReleaseEveryBytes) {
    Ctl()->tail.store(m_tail, std::memory_order_release);
    m_released = m_tail;
  }
  return static_cast<int>(copied);
}

bool CUdpMuxRing::AskWake() noexcept {
  if (!m_map || m_garbled) return true;
  Control* control = Ctl();
  if (m_released != m_tail) {
    control->tail.store(m_tail, std::memory_order_release);
    m_released = m_tail;
  }
  control->wake.store(1, std::memory_order_seq_cst);
  return control->head.load(std::memory_order_seq_cst) == m_tail;
}

void CUdpMuxRing::SetWriterPositionForTesting(uint64_t position) noexcept {
  m_head = m_published = position;
  m_room = kDataBytes;
  if (m_map) {
    Ctl()->head.store(position);
    Ctl()->tail.store(position);
  }
}

void CUdpMuxRing::SetReaderPositionForTesting(uint64_t position) noexcept {
  m_tail = m_released = m_seen_head = position;
  m_garbled = false;
  if (m_map) Ctl()->tail.store(position);
}

// --- CUdpMuxClient -----------------------------------------------------------

void CUdpMuxClient::Reset() {
  CUdpMuxLink::Reset();
  m_ring.Unmap();
  m_hello_have = 0;
  m_garbled = false;
}

int CUdpMuxClient::ReadHello() {
  while (m_hello_have < CUdpMuxRing::kHelloBytes) {
    int fd = -1;
    const int got = Sock().RecvWithDescriptor(
        {m_hello + m_hello_have, CUdpMuxRing::kHelloBytes - m_hello_have}, &fd);
    if (got == 0) return 0;
    if (got < 0) return m_hello_have > 0 ? kReadGarbled : kReadClosed;
    // The descriptor comes with the hello's first bytes, and only then.
    const bool first = m_hello_have == 0;
    m_hello_have += static_cast<uint32_t>(got);
    if (first != (fd >= 0)) {
      if (fd >= 0) close(fd);
      return kReadGarbled;
    }
    if (fd >= 0 && !m_ring.Attach(fd)) return kReadGarbled;
  }
  const auto hello = CUdpMuxRing::Hello();
  if (!m_ring.IsMapped() || !std::equal(hello.begin(), hello.end(), m_hello)) return kReadGarbled;
  return 1;
}

int CUdpMuxClient::TakeWakes() {
  // Nothing came since the stream was last found empty: no read.
  if (Sock().IsWaitingReadableOnHost()) return 0;
  uint8_t wakes[64];
  while (true) {
    const int got = Sock().Recv(wakes);
    if (got == 0) return 0;
    if (got < 0) return kReadClosed;
    for (int k = 0; k < got; ++k) {
      if (wakes[k] != kWakeByte) return kReadGarbled;
    }
    // A short read emptied the stream: no read that would block.
    if (static_cast<size_t>(got) < sizeof wakes) {
      Sock().WaitReadable();
      return 0;
    }
  }
}

int CUdpMuxClient::Read(CNetAddr* source, std::span<uint8_t> buffer) {
  if (m_garbled) return kReadGarbled;
  const int result = ReadRing(source, buffer);
  m_garbled = result == kReadGarbled;
  return result;
}

int CUdpMuxClient::ReadRing(CNetAddr* source, std::span<uint8_t> buffer) {
  if (m_hello_have < CUdpMuxRing::kHelloBytes) {
    const int hello = ReadHello();
    if (hello <= 0) return hello;
  }
  // A writer that keeps changing its position without records cannot hold
  // the reader here: after a few rounds the wake byte decides.
  for (int round = 0; round < 4; ++round) {
    const int got = m_ring.Take(source, buffer);
    if (got == CUdpMuxRing::kGarbled) return kReadGarbled;
    if (got > 0) return got;
    const int woken = TakeWakes();
    if (woken < 0) return woken;
    if (m_ring.AskWake()) break;
  }
  return 0;
}

// --- CUdpMuxConfig and CUdpMuxServer -----------------------------------------

std::string CUdpMuxConfig::DefaultRendezvous() {
  return "quorvane-udpmux-" + std::string(FormatULong(geteuid()).View());
}

// A connection's server end: its socket's callback finds the server here.
struct CUdpMuxServer::Link final : CUdpMuxLink {
  // Writes only the hello and wake bytes, straight to the socket: no output
  // ring.
  explicit Link(CUdpMuxServer* server)
      : CUdpMuxLink(
            std::make_unique<CStreamSock>(&server->m_loop, this, &CUdpMuxServer::OnLinkReady), 0),
        owner(server) {}
  CUdpMuxServer* const owner;
  CUdpMuxRing ring;
  bool own = false;  // the serving copy's own connection (MarkOwnLink)
};

CUdpMuxServer::CUdpMuxServer(const CUdpMuxConfig& config)
    : LHandler(nullptr),
      m_config{config.udp_port,
               config.rendezvous.empty() ? CUdpMuxConfig::DefaultRendezvous() : config.rendezvous},
      m_pass(this, &m_loop),
      m_accept_retry(this, &m_loop),
      m_udp(&m_loop, this, &CUdpMuxServer::OnUdpReady),
      m_listener(&m_loop, this, &CUdpMuxServer::OnListenerReady) {}

CUdpMuxServer::~CUdpMuxServer() { Stop(); }

void CUdpMuxServer::OnUdpReady(void* context, uint32_t kind) {
  auto* self = static_cast<CUdpMuxServer*>(context);
  if (kind == CUdpRecvSock::kReadable) {
    // A client whose connect has returned receives what arrives after it,
    // even while its connection still waits in the listener's queue.
    if (self->m_listener.HasPendingConnection()) self->AcceptAll();
    self->RelayFromUdp();
  } else {
    self->RelayToUdp();  // what waited for room in the port goes on
  }
}

void CUdpMuxServer::OnListenerReady(void* context, uint32_t) {
  static_cast<CUdpMuxServer*>(context)->AcceptAll();
}

void CUdpMuxServer::OnLinkReady(void* context, uint32_t kind) {
  auto* link = static_cast<Link*>(context);
  CUdpMuxServer* self = link->owner;
  if (!link->Sock().IsOpen()) return;
  bool broken = false;
  if (kind == CSockWatcher::kReadable) {
    // While the port is full the messages wait; its writability reads them.
    if (self->m_udp.FlushSends() != 0 && self->RelayLink(*link, &broken))
      self->m_udp.FlushSends();
  } else {
    broken = link->Flush() < 0;
  }
  if (broken) {
    // The link cannot go away inside its own socket's callback: closed now,
    // removed by a pass.
    link->Reset();
    self->m_pass.Post();
  }
}

LMessage CUdpMuxServer::Handle(const LMessage& in) {
  if ((in.Is(LAsyncSignal_X) && in.Origin() == &m_pass) ||
      (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_accept_retry)) {
    Pass();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

bool CUdpMuxServer::Start() {
  LHostLock lock(m_loop);
  if (m_udp.IsOpen() && m_listener.IsOpen()) return true;
  if (!m_loop.IsRunning()) return false;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kAttemptPauseMs));
    if (m_udp.Open(m_config.udp_port, CUdpRecvSock::Family::kIPv4, CUdpRecvSock::kNoScope,
                   CUdpRecvSock::PortSharing::kExclusive) != 0)
      continue;
    if (m_listener.Listen(m_config.rendezvous) == 0) {
      m_pass.Post();
      return true;
    }
    m_udp.Close();
  }
  return false;
}

void CUdpMuxServer::Stop() {
  LHostLock lock(m_loop);
  m_read_by_owner = false;
  m_recent.clear();
  m_listener.Close();
  m_accept_starved = false;
  m_accept_retry.Stop();
  m_links.clear();
  m_spare_link.reset();
  m_udp.Close();
  m_round_robin = 0;
}

bool CUdpMuxServer::IsServing() {
  LHostLock lock(m_loop);
  return m_udp.IsOpen() && m_listener.IsOpen();
}

uint16_t CUdpMuxServer::BoundPort() {
  LHostLock lock(m_loop);
  return m_udp.BoundPort();
}

uint32_t CUdpMuxServer::LinkCount() {
  LHostLock lock(m_loop);
  return static_cast<uint32_t>(std::count_if(
      m_links.begin(), m_links.end(),
      [](const std::unique_ptr<Link>& link) { return link->Sock().IsOpen(); }));
}

int CUdpMuxServer::DuplicatePort() {
  LHostLock lock(m_loop);
  if (!m_udp.IsOpen() || !m_listener.IsOpen()) return -1;
  return fcntl(m_udp.Descriptor(), F_DUPFD_CLOEXEC, 0);
}

bool CUdpMuxServer::HandOverReading() {
  LHostLock lock(m_loop);
  if (!m_udp.IsOpen() || !m_listener.IsOpen()) return false;
  m_read_by_owner = true;
  m_recent.clear();
  m_recent.reserve(kRecentBytes);  // once: relays never allocate
  m_udp.StopWaitingReadable();
  return true;
}

void CUdpMuxServer::TakeBackReading() {
  LHostLock lock(m_loop);
  if (!m_read_by_owner) return;
  m_read_by_owner = false;
  m_recent.clear();
  m_pass.Post();  // reads what waits and arms the port on the loop again
}

uint64_t CUdpMuxServer::ListenerChecksForTesting() {
  LHostLock lock(m_loop);
  return m_listener_checks;
}

uint64_t CUdpMuxServer::PortWakeupsForTesting() {
  LHostLock lock(m_loop);
  return m_udp.WakeupsForTesting();
}

bool CUdpMuxServer::MarkOwnLink(uint64_t identity) {
  LHostLock lock(m_loop);
  bool found = false;
  for (const std::unique_ptr<Link>& link : m_links) {
    link->own = identity != 0 && link->ring.Identity() == identity;
    found = found || link->own;
  }
  return found;
}

bool CUdpMuxServer::RelayBatch(CUdpReceiveSlots& in, size_t* largest, bool* own_woken) {
  LHostLock lock(m_loop);
  if (!m_read_by_owner || !m_udp.IsOpen()) {
    in.Clear();
    return false;
  }
  // As on the loop, a client whose connect has returned receives what
  // arrives after it, even while its connection still waits in the
  // listener's queue. Rather than asking the listener after every batch,
  // the batch is also kept: a connection taken on later gets what was kept
  // first. Only when the keep is full is the listener asked; whatever was
  // read before that answer arrived before every connection still to come.
  bool asked = false;
  while (in.HasNext()) {
    const CUdpDatagram datagram = in.Take();
    if (datagram.bytes.size() > *largest) *largest = datagram.bytes.size();
    if (datagram.bytes.empty()) continue;  // an empty datagram carries nothing
    if (!asked && !KeepRecent(datagram.source, datagram.bytes)) {
      asked = true;
      ++m_listener_checks;
      if (m_listener.HasPendingConnection()) {
        AcceptAll();  // empties the keep once the queue is
      } else {
        m_recent.clear();
      }
    }
    for (const std::unique_ptr<Link>& link : m_links) link->ring.Put(datagram.source, datagram.bytes);
  }
  PublishLinks(own_woken);
  return true;
}

bool CUdpMuxServer::KeepRecent(const CNetAddr& source, std::span<const uint8_t> datagram) {
  if (m_recent.size() + CUdpMuxRing::kRecordHeaderBytes + datagram.size() > kRecentBytes)
    return false;
  uint8_t header[CUdpMuxRing::kRecordHeaderBytes];
  PutHeader(header, source, datagram.size());
  m_recent.insert(m_recent.end(), header, header + sizeof header);
  m_recent.insert(m_recent.end(), datagram.begin(), datagram.end());
  return true;
}

void CUdpMuxServer::GiveRecent(Link& link) {
  if (m_recent.empty()) return;
  for (size_t at = 0; at + CUdpMuxRing::kRecordHeaderBytes <= m_recent.size();) {
    const uint8_t* header = m_recent.data() + at;
    const size_t length = HeaderLength(header);
    at += CUdpMuxRing::kRecordHeaderBytes;
    link.ring.Put(HeaderAddress(header), {m_recent.data() + at, length});
    at += length;
  }
  static constexpr uint8_t kWake[] = {kWakeByte};
  if (link.ring.Publish()) link.Sock().Send(kWake);
}

void CUdpMuxServer::Pass() {
  std::erase_if(m_links,
                [](const std::unique_ptr<Link>& link) { return !link->Sock().IsOpen(); });
  if (!m_udp.IsOpen()) return;
  AcceptAll();
  RelayFromUdp();
  RelayToUdp();
}

void CUdpMuxServer::AcceptAll() {
  // Out of descriptors: the listener waits unarmed until the pause is over.
  if (!m_udp.IsOpen() || m_accept_retry.IsWaiting()) return;
  bool accepted = false;
  while (true) {
    // A connection's socket calls back with its link, so the link comes
    // first; one that found no connection waits for the next.
    if (!m_spare_link) m_spare_link = std::make_unique<Link>(this);
    const int result = m_listener.Accept(&m_spare_link->Sock());
    if (result == 2) {
      if (!m_accept_starved) {
        LogLine(
            "UDP multiplexer: out of descriptors, cannot accept a local connection; "
            "trying again shortly");
      }
      m_accept_starved = true;
      m_accept_retry.Start(kAcceptBackoffMs);
      break;
    }
    m_accept_starved = false;
    if (result != 0) break;
    // The connection's ring goes over with the hello; without one the
    // connection is closed, and the client connects again. A client that
    // left before it was taken (it stopped, or gave up and connects anew)
    // is no failure: its connection just goes.
    Link& link = *m_spare_link;
    const bool created = link.ring.Create();
    const int sent =
        created ? link.Sock().SendWithDescriptor(CUdpMuxRing::Hello(), link.ring.Descriptor()) : -1;
    if (sent != static_cast<int>(CUdpMuxRing::kHelloBytes)) {
      const bool client_left = created && sent < 0 && (errno == EPIPE || errno == ECONNRESET);
      if (!client_left && !m_ring_logged)
        LogLine("UDP multiplexer: could not hand a local client its ring");
      if (!client_left) m_ring_logged = true;
      link.Reset();
      link.ring.Unmap();
      continue;
    }
    link.ring.CloseDescriptor();  // the mapping is enough from here on
    // What the owner relayed while the connection may have waited in the
    // queue goes first.
    GiveRecent(link);
    m_links.push_back(std::move(m_spare_link));
    accepted = true;
  }
  // The queue was empty just now: every connection still to come arrives
  // after what was kept.
  if (!m_accept_starved) m_recent.clear();
  // A first read arms the new connections for readability.
  if (accepted) RelayToUdp();
}

void CUdpMuxServer::PublishLinks(bool* own_woken) {
  static constexpr uint8_t kWake[] = {kWakeByte};
  for (size_t i = m_links.size(); i-- > 0;) {
    Link& link = *m_links[i];
    bool broken = link.ring.IsBroken();
    if (broken && !m_ring_logged) {
      LogLine("UDP multiplexer: a local client's ring position is impossible; closing it");
      m_ring_logged = true;
    }
    // A wake byte the socket cannot take is not needed: the client has
    // others still to read.
    if (!broken && link.ring.Publish()) {
      if (own_woken && link.own) {
        *own_woken = true;
      } else {
        broken = link.Sock().Send(kWake) < 0;
      }
    }
    if (broken) m_links.erase(m_links.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void CUdpMuxServer::RelayFromUdp() {
  if (m_read_by_owner) return;  // the owner reads the port
  int errors = 0;
  while (true) {
    CNetAddr source;
    const int got = m_udp.RecvFrom(&source, m_datagram);
    if (got < 0) {
      if (++errors < kUdpErrorRetries) continue;
      break;
    }
    if (got == 0) break;
    const std::span<const uint8_t> datagram(m_datagram, static_cast<size_t>(got));
    // A client without room loses this datagram, and only it.
    for (const std::unique_ptr<Link>& link : m_links) link->ring.Put(source, datagram);
    // The end of a batch read from the port: each client sees it at once.
    if (m_udp.QueuedDatagrams() == 0) PublishLinks();
  }
  PublishLinks();
}

bool CUdpMuxServer::RelayLink(CUdpMuxLink& link, bool* broken) {
  while (true) {
    CNetAddr destination;
    std::span<const uint8_t> payload;
    const int got = link.ReadFramed(&destination, &payload);
    if (got < 0) *broken = true;
    if (got <= 0) return true;
    if (!m_udp.QueueSend(destination, payload)) {
      // The slots are full, or the datagram is longer than a slot.
      if (m_udp.FlushSends() == 0) return false;  // the message waits for writability
      if (!m_udp.QueueSend(destination, payload) && m_udp.SendTo(destination, payload) == 0)
        return false;
    }
    link.Consume();  // queued, sent, or failed for good and dropped
  }
}

void CUdpMuxServer::RelayToUdp() {
  // What was queued before goes first; while the port is full the messages
  // wait in their links.
  if (m_udp.FlushSends() == 0) return;
  const size_t count = m_links.size();
  if (count == 0) return;
  const size_t start = m_round_robin % count;
  std::vector<Link*> broken;
  bool blocked = false;
  for (size_t visited = 0; visited < count && !blocked; ++visited) {
    Link* link = m_links[(start + visited) % count].get();
    bool failed = false;
    blocked = !RelayLink(*link, &failed);
    if (failed) broken.push_back(link);
  }
  if (!blocked) m_udp.FlushSends();
  // The next pass starts one link further, so the links take turns being first.
  m_round_robin = start + 1;
  std::erase_if(m_links, [&](const std::unique_ptr<Link>& link) {
    return std::find(broken.begin(), broken.end(), link.get()) != broken.end();
  });
}

// --- CUdpMux --------------------------------------------------------------------

CUdpMux::CUdpMux(LAsyncHost* host, void* context, Callback callback, const CUdpMuxConfig& config)
    : LHandler(nullptr),
      m_context(context),
      m_callback(callback),
      m_server(config),
      m_rendezvous(config.rendezvous.empty() ? CUdpMuxConfig::DefaultRendezvous()
                                             : config.rendezvous),
      m_client(host, this, &CUdpMux::OnClientEvent),
      m_retry(this, host),
      m_retry_later(this, host),
      m_flush(this, host),
      m_own_retry(this, host),
      m_own_reader(host, this, &CUdpMux::OnOwnPort) {}

CUdpMux::~CUdpMux() {
  // Under the work lock: a flush or a retry the host is delivering finishes
  // first, and none is delivered after.
  LHostLock lock(*m_retry.Host());
  Stop();
  m_retry.Host()->RemoveSignal(&m_retry);
  m_flush.Host()->RemoveSignal(&m_flush);
}

void CUdpMux::Notify(uint32_t code) const {
  if (m_callback) m_callback(m_context, code);
}

void CUdpMux::Start() {
  State expected = State::kStopped;
  m_state.compare_exchange_strong(expected, State::kIdle, std::memory_order_acq_rel);
  TryStart();
}

void CUdpMux::Stop() {
  m_state.store(State::kStopped, std::memory_order_release);
  m_retry_later.Stop();
  CloseOwn();
  m_client.Reset();
  m_server.Stop();
}

void CUdpMux::TryStart() {
  if (m_state.load(std::memory_order_acquire) != State::kIdle) return;
  m_client.Reset();
  m_own_marked = false;
  // A copy that cannot take the port is simply a client.
  if (m_server.Start()) ReadOwnPort();
  switch (m_client.Sock().Connect(m_rendezvous)) {
    case 0: {
      State expected = State::kIdle;
      if (m_state.compare_exchange_strong(expected, State::kConnected, std::memory_order_acq_rel)) {
        Notify(kCodeWritable);
      }
      break;
    }
    case 2:
      break;  // the watcher reports the outcome through OnClientEvent
    case 3:
      // The server has more copies to take than its queue holds: this one
      // waits its turn.
      m_client.Reset();
      m_retry_later.Start(kBusyRetryMs);
      break;
    default: {
      State expected = State::kIdle;
      m_state.compare_exchange_strong(expected, State::kStopped, std::memory_order_acq_rel);
      m_client.Reset();
      Notify(kCodeFailed);
      break;
    }
  }
}

void CUdpMux::Disconnected(bool garbled) {
  State expected = State::kConnected;
  if (!m_state.compare_exchange_strong(expected, State::kIdle, std::memory_order_acq_rel)) return;
  if (!garbled) {
    m_retry.Post();
    return;
  }
  if (!m_garbled_logged) {
    LogLine("UDP multiplexer: the local server sent a garbled stream; connecting again shortly");
    m_garbled_logged = true;
  }
  m_client.Reset();
  m_retry_later.Start(kGarbledRetryMs);
}

int CUdpMux::Send(const CNetAddr& destination, std::span<const uint8_t> datagram) {
  if (!IsConnected()) return -1;
  // Earlier sends still in the stream go first: they keep their order.
  if (!datagram.empty() && m_client.QueuedBytes() == 0 && QueueOwn(destination, datagram)) {
    m_flush.Post();
    return static_cast<int>(datagram.size());
  }
  const int result = m_client.QueueFramed(destination, datagram);
  if (result < 0) {
    Disconnected();
  } else if (result > 0) {
    m_flush.Post();  // the sends of this turn leave together
  }
  return result;
}

bool CUdpMux::OpenOwn() {
  if (m_own_fd >= 0) return true;
  if (!m_own.Allocate()) return false;
  m_own_fd = m_server.DuplicatePort();
  return m_own_fd >= 0;
}

void CUdpMux::ReadOwnPort() {
  if (m_reads_port || !OpenOwn() || !m_own_in.Allocate()) return;
  // Without a poll loop on the host the server's loop goes on reading.
  if (!m_own_reader.Attach(m_own_fd)) return;
  if (!m_server.HandOverReading()) {
    m_own_reader.Detach();
    return;
  }
  m_reads_port = true;
  int buffer = 0;
  socklen_t length = sizeof buffer;
  if (getsockopt(m_own_fd, SOL_SOCKET, SO_RCVBUF, &buffer, &length) == 0 && buffer > 0)
    m_own_reader.SetBufferBytes(static_cast<size_t>(buffer));
  m_own_reader.WantRead(true);
}

void CUdpMux::OnOwnPort(void* context, short revents) {
  auto* self = static_cast<CUdpMux*>(context);
  if (!self->m_reads_port || (revents & POLLNVAL)) return;
  if (revents & POLLERR) self->m_own_in.DrainErrors(self->m_own_fd);
  if (revents & POLLIN) self->ReadPort();
}

size_t CUdpMux::ReadPort() {
  // Bounded, so that a flood cannot hold the host; the rest shows again.
  constexpr int kMaxBatches = 16;
  size_t count = 0;
  size_t largest = 0;
  bool own_woken = false;
  for (int batch = 0; batch < kMaxBatches; ++batch) {
    const int got = m_own_in.Read(m_own_fd);
    if (got <= 0) break;
    if (!m_server.RelayBatch(m_own_in, &largest, &own_woken)) {
      // The server stopped serving: the port goes.
      CloseOwn();
      return count;
    }
    count += static_cast<size_t>(got);
    // A short batch emptied the port.
    if (static_cast<size_t>(got) < CUdpReceiveSlots::kSlots) break;
  }
  m_own_reader.Drained(count, largest);
  // This copy's own connection asked to be woken: it is, here, with no
  // byte through the stream.
  if (own_woken && IsConnected()) Notify(kCodeData);
  return count;
}

void CUdpMux::ReadBackOwnSends() {
  if (!m_reads_port || m_own_reader.IsHolding()) return;
  if (m_read_back_pause > 0) {
    --m_read_back_pause;
    return;
  }
  if (ReadPort() == 0) m_read_back_pause = kReadBackPause;
}

bool CUdpMux::QueueOwn(const CNetAddr& destination, std::span<const uint8_t> datagram) {
  if (datagram.size() > CUdpSendSlots::kSlotBytes) return false;
  // Checked at every send: a copy that stopped serving lets the port go.
  if (!m_server.IsServing()) {
    CloseOwn();
    return false;
  }
  if (!OpenOwn()) return false;
  if (m_own.Queue(destination, CUdpRecvSock::kNoScope, datagram)) return true;
  // The slots are full: what they hold leaves first.
  return FlushOwn() && m_own.Queue(destination, CUdpRecvSock::kNoScope, datagram);
}

bool CUdpMux::FlushOwn() {
  if (m_own_fd < 0 || m_own.IsEmpty()) return true;
  int last_error = 0;  // a datagram the system refuses is dropped, as the server drops it
  if (m_own.Flush(m_own_fd, &last_error)) return true;
  m_own_retry.Start(kOwnRetryMs);
  return false;
}

void CUdpMux::CloseOwn() {
  m_own_retry.Stop();
  if (m_reads_port) {
    m_own_reader.Detach();
    m_own_in.Clear();
    m_reads_port = false;
    m_own_marked = false;
    m_server.TakeBackReading();  // a server still serving reads the port itself again
  }
  m_own.Clear();
  if (m_own_fd >= 0) close(m_own_fd);
  m_own_fd = -1;
}

int CUdpMux::Receive(CNetAddr* source, std::span<uint8_t> buffer) {
  if (!IsConnected()) return -1;
  const int result = m_client.Read(source, buffer);
  // Once the connection has its ring, the server learns which one is ours.
  if (m_reads_port && !m_own_marked && m_client.RingIdentity() != 0)
    m_own_marked = m_server.MarkOwnLink(m_client.RingIdentity());
  if (result < 0) {
    Disconnected(result == CUdpMuxLink::kReadGarbled);
    return -1;
  }
  if (result > 0) m_garbled_logged = false;
  return result;
}

void CUdpMux::OnClientEvent(void* context, uint32_t event) {
  auto* self = static_cast<CUdpMux*>(context);
  if (event == kCodeData) {
    self->Notify(kCodeData);
  } else if (event == kCodeWritable) {
    if (self->m_client.Sock().State() == CStreamSock::kConnected) {
      // Only a connection the user still wants: after Stop it stays stopped.
      State expected = State::kIdle;
      self->m_state.compare_exchange_strong(expected, State::kConnected, std::memory_order_acq_rel);
    }
    if (self->IsConnected()) self->m_flush.Post();  // what waited for room goes on
    self->Notify(kCodeWritable);
  }
}

LMessage CUdpMux::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_own_retry) {
    FlushOwn();
    return LMessage::Empty();
  }
  if ((in.Is(LAsyncSignal_X) && in.Origin() == &m_retry) ||
      (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_retry_later)) {
    TryStart();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_flush) {
    const bool own_sends = !m_own.IsEmpty();
    const bool own_sent = FlushOwn();
    if (IsConnected() && m_client.Flush() < 0) Disconnected();
    // A broadcast comes back to the port before its send returns: read now,
    // it costs no pass of the host's loop.
    if (own_sends && own_sent) ReadBackOwnSends();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
