/*
 * Two wrappers around non-blocking UDP sockets, both reading batches into receive slots and
 * sending through send slots. CBsdUDPPort holds one send and one receive at a time and reports
 * each completion as a message to its parent, under the host's lock; a pacer watches the socket
 * and calls back into OnReady. CUdpRecvSock is polled by its owner instead: a call that would
 * block returns 0 and arms a callback, which tells the owner when to try again. It also handles
 * IPv6, interface binding and multicast groups.
 */
#include "engine/net/udp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/net/net_interfaces.h"
#include "engine/net/sock_watcher.h"
#include "engine/net/socket_options.h"
#include "foundation/log.h"

namespace {

// Asks the system for the port, so that a bind to port 0 learns the number it was given. 0 means
// that the query or the address conversion failed.
uint16_t ReadBoundPort(int fd) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  CNetAddr address;
  return CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&local), length, &address)
             ? address.port
             : 0;
}

}  // namespace

// --- CBsdUDPPort ----------------------------------------------------------

namespace {
// Batches read in one drain before the worker goes on with its turn; the rest
// waits for the next one (the socket stays ready).
constexpr int kMaxBatchesPerDrain = 16;
}  // namespace

CBsdUDPPort::CBsdUDPPort(LHandler* parent, LAsyncHost* host)
    : CUDPPort(parent),
      m_host(host),
      m_pacer(host, this, &CBsdUDPPort::OnReady),
      m_sent_signal(this, host),
      m_read_signal(this, host) {}

CBsdUDPPort::~CBsdUDPPort() { Close(); }

// Returns 0 when open, 2 when the port is taken and 1 for other failures. A port that is already
// open returns 0 and keeps its port and buffer size. m_fd is set after the steps that can fail, so
// an error path has just the local descriptor to close.
int CBsdUDPPort::Open(uint16_t port, uint32_t send_buffer_size) {
  LHostLock lock(*m_host);
  if (IsOpen()) return 0;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 1;
  if (const int error = BindToAnyIPv4(fd, port); error != 0) {
    close(fd);
    return IsAddressInUseError(error) ? 2 : 1;
  }
  SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1);
  if (send_buffer_size != 0)
    SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, static_cast<int>(send_buffer_size));
  m_pacer.SetBufferBytes(SetDmxReceiveBuffer(fd));
  // Attach comes last in the chain, so no later step can fail with the descriptor already
  // attached.
  if (!m_in.Allocate() || !m_out.Allocate() || !m_pacer.Attach(fd)) {
    close(fd);
    return 1;
  }
  m_fd = fd;
  m_bound_port = ReadBoundPort(fd);
  m_send_taken = false;
  return 0;
}

void CBsdUDPPort::Close() {
  LHostLock lock(*m_host);
  if (!IsOpen()) return;
  FlushSends();  // what was reported sent goes out if the socket takes it
  // Out of the poll before the descriptor goes, so that its number, once
  // reused, is never reported to this port.
  m_pacer.Detach();
  close(m_fd);
  m_fd = -1;
  m_bound_port = 0;
  m_in.Clear();
  m_out.Clear();
  // A send or receive still in progress ends here without a completion message from this method.
  m_send.End();
  m_send_taken = false;
  m_receive.End();
  m_host->RemoveSignal(&m_sent_signal);
  m_host->RemoveSignal(&m_read_signal);
}

void CBsdUDPPort::SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) {
  LHostLock lock(*m_host);
  if (!CanSend()) return;
  // Kept in a member because the send may have to wait for writability and be taken up again from
  // OnReady.
  m_destination = destination;
  m_send.Start(datagram);
  TakePendingSend();
}

// Moves the pending datagram into a slot, or straight to the socket if it is larger than a slot.
// It either ends by posting m_sent_signal, or returns early with m_send_taken still false, and
// OnReady then calls it again for the same datagram.
void CBsdUDPPort::TakePendingSend() {
  if (m_send.bytes.size() <= CUdpSendSlots::kSlotBytes) {
    if (m_out.IsFull() && !FlushSends()) return;  // waits for writability
    // Queued is enough to report the datagram as sent. It leaves later: when the slots fill up,
    // when the parent's handler sends nothing more, on writability, or at Close.
    m_out.Queue(m_destination, 0, m_send.bytes);
  } else {
    if (!FlushSends()) return;  // the queued datagrams go first
    sockaddr_storage to;
    const socklen_t length = m_destination.ToSockAddr(&to);
    while (true) {
      const ssize_t sent = sendto(m_fd, m_send.bytes.data(), m_send.bytes.size(), kSendFlags,
                                  reinterpret_cast<sockaddr*>(&to), length);
      if (sent >= 0) {
        m_send_error = 0;
        break;
      }
      if (errno == EINTR) continue;
      // ENOBUFS is treated like a full socket: the datagram stays pending and is tried again, not
      // dropped.
      if (IsWouldBlockError(errno) || errno == ENOBUFS) {
        m_pacer.WantWrite(true);
        return;
      }
      m_send_error = errno;  // the datagram is lost; the caller learns why
      break;
    }
  }
  m_send.done = m_send.bytes.size();
  // The send stays pending until Handle sees the signal. This flag keeps OnReady from taking the
  // same datagram a second time in between.
  m_send_taken = true;
  m_sent_signal.Post();
}

// Returns true when no queued datagram is left, which TakePendingSend needs before it may reuse
// the slots or send a large datagram without overtaking earlier ones.
bool CBsdUDPPort::FlushSends() {
  if (m_out.IsEmpty()) return true;
  const bool flushed = m_out.Flush(m_fd, &m_send_error);
  m_pacer.WantWrite(!flushed);
  return flushed;
}

void CBsdUDPPort::Receive(std::span<uint8_t> buffer) {
  LHostLock lock(*m_host);
  if (!CanReceive()) return;
  m_receive.Start(buffer);
  if (m_delivering) return;  // the delivery in progress hands it the next datagram
  if (m_in.HasNext()) {
    // Datagrams in the slots have already left the socket, so the poll would not report them; the
    // signal starts their delivery instead.
    m_read_signal.Post();
  } else {
    WantRead();
  }
}

// Asks for read events just while a caller waits and the slots are empty. With nobody to take the
// data, a ready socket would wake the worker again and again.
void CBsdUDPPort::WantRead() { m_pacer.WantRead(m_receive.pending && !m_in.HasNext()); }

void CBsdUDPPort::OnReady(void* context, short revents) {
  auto* self = static_cast<CBsdUDPPort*>(context);
  if (!self->IsOpen() || (revents & POLLNVAL)) return;
  if (revents & POLLERR) self->m_in.DrainErrors(self->m_fd);
  if ((revents & POLLOUT) && self->FlushSends() && self->m_send.pending && !self->m_send_taken)
    self->TakePendingSend();
  // Reading comes last because delivery runs the parent's handler, which may close the port.
  if ((revents & POLLIN) && self->m_receive.pending) self->Drain();
}

// Reads and delivers in turns until no receive is pending, the socket is empty or the batch limit
// is reached. The number of datagrams read and the largest size delivered then go to the pacer.
void CBsdUDPPort::Drain() {
  m_drained = 0;
  m_largest = 0;
  for (int batch = 0; batch < kMaxBatchesPerDrain && m_receive.pending; ++batch) {
    int got = 0;
    // Datagrams left in the slots go out before new ones are read. Such a round leaves got at 0,
    // so it says nothing about whether the socket is empty, but it does count towards the batch
    // limit.
    if (!m_in.HasNext()) {
      got = m_in.Read(m_fd);
      if (got <= 0) break;
      m_drained += static_cast<size_t>(got);
    }
    DeliverQueued();
    // A handler closed the port, so the pacer is already detached and must not be asked for more
    // reads.
    if (!IsOpen()) return;
    // A short batch emptied the socket: no need to ask again.
    if (got > 0 && static_cast<size_t>(got) < CUdpReceiveSlots::kSlots) break;
  }
  WantRead();
  m_pacer.Drained(m_drained, m_largest);
}

// Hands queued datagrams to the parent, one per pending receive. While m_delivering is set, a
// Receive from the handler just stores its buffer and this loop goes on, with no recursion. With
// three datagrams queued, a handler that calls Receive each time gets all three from one call; one
// that stops after the first leaves two in the slots.
void CBsdUDPPort::DeliverQueued() {
  m_delivering = true;
  while (m_receive.pending && m_in.HasNext()) {
    const CUdpDatagram datagram = m_in.Take();
    if (datagram.bytes.size() > m_largest) m_largest = datagram.bytes.size();
    // A datagram longer than the buffer is cut: of 1500 bytes, a 1000-byte buffer gets the first
    // 1000, and the rest is lost because Take has already consumed the datagram.
    const size_t length = std::min(datagram.bytes.size(), m_receive.Left());
    if (length > 0) std::memcpy(m_receive.Next(), datagram.bytes.data(), length);
    m_receive.done += length;
    m_source = datagram.source;
    // Ended before the message goes out, so that the handler can start the next receive.
    m_receive.End();
    LMessage(CUDPPort_Read, this, Parent()).Send();
    if (!IsOpen()) break;
  }
  m_delivering = false;
}

LMessage CBsdUDPPort::Handle(const LMessage& in) {
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_sent_signal) {
    // The send is ended before the parent hears of it, so its handler can call SendTo at once.
    // That is how a burst gathers in the slots.
    m_send.End();
    m_send_taken = false;
    LMessage(CUDPPort_Sent, this, Parent()).Send();
    // The caller sent nothing more in its handler: the burst is over.
    if (IsOpen() && !m_send.pending) FlushSends();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_read_signal) {
    // The port may have been closed between the post and this call.
    if (!IsOpen()) return LMessage::Empty();
    DeliverQueued();
    if (IsOpen()) WantRead();
    return LMessage::Empty();
  }
  return CUDPPort::Handle(in);
}

// --- CUdpRecvSock ---------------------------------------------------------

CUdpRecvSock::CUdpRecvSock(LAsyncHost* host, void* context, Callback callback)
    : m_context(context),
      m_callback(callback),
      m_pacer(std::make_unique<CUdpPacer>(host, this, &CUdpRecvSock::OnHostReady)) {}

// Returns 0 when open, also if it was open before, in which case the arguments are ignored; 1 on
// failure.
int CUdpRecvSock::Open(uint16_t port, Family family, uint32_t scope, PortSharing sharing) {
  if (IsOpen()) return 0;
  const bool ipv6 = family == Family::kIPv6;
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 1;
  const bool shared = sharing == PortSharing::kShared;
  // Sharing has to be set before bind to have an effect on it, and since the caller asked for it,
  // failing to set it fails the whole open.
  if (shared && !(SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1) &&
                  SetIntOption(fd, SOL_SOCKET, SO_REUSEPORT, 1))) {
    close(fd);
    return 1;
  }
  sockaddr_storage any{};
  socklen_t length;
  if (ipv6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&any);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    in6->sin6_addr = in6addr_any;
    length = sizeof(sockaddr_in6);
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&any);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(port);
    in4->sin_addr.s_addr = htonl(INADDR_ANY);
    length = sizeof(sockaddr_in);
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), length) != 0) {
    close(fd);
    return 1;
  }
  SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1);
  const size_t buffer_bytes = SetDmxReceiveBuffer(fd);
  if (!m_in.Allocate() || !m_out.Allocate()) {
    close(fd);
    return 1;
  }
  m_fd = fd;
  m_ipv6 = ipv6;
  m_scope = scope;
  m_bound_port = ReadBoundPort(fd);
  m_bound_interface = 0;
  m_drained = m_largest = 0;
  if (m_pacer) m_pacer->SetBufferBytes(buffer_bytes);
  // Without a pacer, or if it cannot attach, the shared watcher takes over. Close and the Arm
  // methods have to follow the same choice, through IsReadOnHost.
  if (!m_pacer || !m_pacer->Attach(fd)) CSockWatcher::Register(fd, this, &CUdpRecvSock::OnReady);
  return 0;
}

void CUdpRecvSock::Close() {
  if (!IsOpen()) return;
  if (IsReadOnHost()) {
    m_pacer->Detach();
  } else {
    CSockWatcher::Unregister(m_fd);
  }
  m_in.Clear();
  m_out.Clear();
  // A flag left over from this socket would make the first Receive after a reopen return 0 without
  // reading.
  m_batch_was_short = false;
  close(m_fd);
  m_fd = -1;
  // Closing these descriptors also drops the group memberships they hold.
  for (int fd : m_membership_fds) close(fd);
  m_membership_fds.clear();
  m_bound_port = 0;
  m_bound_interface = 0;
}

void CUdpRecvSock::OnReady(void* context, uint32_t kind) {
  auto* self = static_cast<CUdpRecvSock*>(context);
  if (self->m_callback) self->m_callback(self->m_context, kind);
}

void CUdpRecvSock::OnHostReady(void* context, short revents) {
  auto* self = static_cast<CUdpRecvSock*>(context);
  if (!self->IsOpen() || (revents & POLLNVAL)) return;
  if (revents & POLLERR) self->m_in.DrainErrors(self->m_fd);
  // One callback for each time the owner armed: the source stops watching
  // until the next call that would block.
  if (revents & POLLOUT) {
    self->m_pacer->WantWrite(false);
    if (self->m_callback) self->m_callback(self->m_context, kWritable);
  }
  // Checked again because the writable callback may have closed the socket.
  if ((revents & POLLIN) && self->IsOpen()) {
    // Switched off before the callback, so that a new arm made inside it stays in force.
    self->m_pacer->WantRead(false);
    if (self->m_callback) self->m_callback(self->m_context, kReadable);
  }
}

void CUdpRecvSock::ArmReadable() {
  if (IsReadOnHost()) {
    // Reports what was taken since the last arm, then starts the counts afresh for the next round.
    m_pacer->Drained(m_drained, m_largest);
    m_drained = m_largest = 0;
    m_pacer->WantRead(true);
  } else {
    CSockWatcher::Arm(m_fd, kReadable);
  }
}

void CUdpRecvSock::ArmWritable() {
  if (IsReadOnHost()) {
    m_pacer->WantWrite(true);
  } else {
    CSockWatcher::Arm(m_fd, kWritable);
  }
}

// Sends at once, past anything QueueSend still holds. On 0 for a full socket the datagram was not
// kept: the caller sends it again after the writable callback. -1 means closed or failed.
int CUdpRecvSock::SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) {
  if (!IsOpen()) return -1;
  sockaddr_storage to;
  const socklen_t length = destination.ToSockAddr(&to, m_scope);
  while (true) {
    const ssize_t sent = sendto(m_fd, datagram.data(), datagram.size(), kSendFlags,
                                reinterpret_cast<sockaddr*>(&to), length);
    if (sent >= 0) return static_cast<int>(sent);
    if (errno == EINTR) continue;
    if (IsWouldBlockError(errno) || errno == ENOBUFS) {
      ArmWritable();
      return 0;
    }
    return -1;
  }
}

// Only stores the datagram; the owner must call FlushSends to get it out.
bool CUdpRecvSock::QueueSend(const CNetAddr& destination, std::span<const uint8_t> datagram) {
  return IsOpen() && m_out.Queue(destination, m_scope, datagram);
}

// Returns 1 when the queue went out, 0 when some of it waits for the writable callback, after
// which the owner calls again, and -1 when closed.
int CUdpRecvSock::FlushSends() {
  if (!IsOpen()) return -1;
  int last_error = 0;
  if (m_out.Flush(m_fd, &last_error)) return 1;
  ArmWritable();
  return 0;
}

int CUdpRecvSock::RecvFrom(CNetAddr* source, std::span<uint8_t> buffer) {
  return Receive(source, buffer, nullptr);
}

int CUdpRecvSock::RecvMsg(CNetAddr* source, std::span<uint8_t> buffer, PacketInfo* info) {
  // Cleared first, so that a call that returns no datagram leaves no old values behind.
  if (info) *info = PacketInfo{};
  return Receive(source, buffer, info);
}

// Hands out one datagram per call, reading a new batch when the slots are empty. After a short
// batch of three, three calls return data and the fourth arms the callback and returns 0 without a
// read.
int CUdpRecvSock::Receive(CNetAddr* source, std::span<uint8_t> buffer, PacketInfo* info) {
  if (!IsOpen()) return -1;
  while (true) {
    if (!m_in.HasNext()) {
      // A batch short of the slots emptied the socket: on a host, the poll
      // reports what came since, so asking the system again would only cost
      // a call that finds nothing.
      if (m_batch_was_short && IsReadOnHost()) {
        // Cleared so that the next call, after the poll has reported data, does read the socket.
        m_batch_was_short = false;
        ArmReadable();
        return 0;
      }
      const int got = m_in.Read(m_fd);
      if (got < 0) return -1;
      if (got == 0) {
        ArmReadable();
        return 0;
      }
      m_batch_was_short = static_cast<size_t>(got) < CUdpReceiveSlots::kSlots;
    }
    const CUdpDatagram datagram = m_in.Take();
    ++m_drained;
    m_largest = std::max(m_largest, datagram.bytes.size());
    if (datagram.bytes.empty() && !datagram.truncated) continue;  // an empty datagram carries nothing
    // What does not fit the caller's buffer is lost, since the datagram has already been taken
    // from its slot.
    const size_t length = std::min(datagram.bytes.size(), buffer.size());
    if (length > 0) std::memcpy(buffer.data(), datagram.bytes.data(), length);
    if (source) *source = datagram.source;
    if (info) {
      info->interface_index = datagram.interface_index;
      info->destination = datagram.destination;
    }
    return static_cast<int>(length);
  }
}

// The first binding stands until Close. Once bound to interface 3, asking for 3 again succeeds,
// while 5 fails, and so does 0 on an IPv4 socket.
bool CUdpRecvSock::BindToInterface(uint32_t interface_index) {
  if (!IsOpen()) return false;
  if (m_ipv6 && interface_index == 0) interface_index = DefaultInterfaceIndex();
  if (m_bound_interface != 0) {
    if (m_bound_interface == interface_index) return true;
    LogLine("interface binding: a socket stays on the interface it was bound to first");
    return false;
  }
  if (interface_index == 0) return !m_ipv6;  // nothing to bind; an IPv6 socket needs an interface
  if (!BindSocketToInterface(m_fd, interface_index)) return false;
  if (m_ipv6) {
    // Multicast sends leave by the same interface. The result is not checked here or for IPv4, so
    // success depends on the binding alone.
    SetIntOption(m_fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, static_cast<int>(interface_index));
    // Later sends pass this scope along with their destination address.
    m_scope = interface_index;
  } else {
    ip_mreqn request{};
    request.imr_ifindex = static_cast<int>(interface_index);
    setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
  }
  m_bound_interface = interface_index;
  return true;
}

// Takes the descriptor as an argument because a membership may sit on a helper socket. Addresses
// come in host byte order: 0xE0000001 is 224.0.0.1. The early return leaves errno untouched, so
// JoinGroup repeats its test before it looks at errno.
bool CUdpRecvSock::ChangeMembership(int fd, int option, uint32_t group,
                                    uint32_t interface_address) {
  if (!IsOpen() || m_ipv6) return false;
  ip_mreq request{};
  request.imr_multiaddr.s_addr = htonl(group);
  request.imr_interface.s_addr = htonl(interface_address);
  return setsockopt(fd, IPPROTO_IP, option, &request, sizeof request) == 0;
}

bool CUdpRecvSock::JoinGroup(uint32_t group, uint32_t interface_address) {
  if (ChangeMembership(m_fd, IP_ADD_MEMBERSHIP, group, interface_address)) return true;
  // ENOBUFS: this socket holds as many groups as the system allows one.
  if (!IsOpen() || m_ipv6 || errno != ENOBUFS) return false;
  // Further groups go to helper sockets that exist just to hold memberships. With a limit of 20
  // groups per socket, the 21st opens the first helper. On Linux, a socket bound to any address by
  // default also receives groups joined by other sockets, so the data still arrives on m_fd.
  for (int fd : m_membership_fds) {
    if (ChangeMembership(fd, IP_ADD_MEMBERSHIP, group, interface_address)) return true;
    // Only a full socket is a reason to try the next one; other errors end the search.
    if (errno != ENOBUFS) return false;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Stored before the join, so that Close closes it even if the join fails, and a later join can
  // use it.
  m_membership_fds.push_back(fd);
  return ChangeMembership(fd, IP_ADD_MEMBERSHIP, group, interface_address);
}

// Nothing records which socket joined a group, so each is tried until one drop succeeds. Emptied
// helpers stay open for later joins.
bool CUdpRecvSock::LeaveGroup(uint32_t group, uint32_t interface_address) {
  if (ChangeMembership(m_fd, IP_DROP_MEMBERSHIP, group, interface_address)) return true;
  for (int fd : m_membership_fds) {
    if (ChangeMembership(fd, IP_DROP_MEMBERSHIP, group, interface_address)) return true;
  }
  return false;
}

// Asks the system to attach the arrival interface and destination address to each datagram, the
// details that RecvMsg passes on in its PacketInfo.
bool CUdpRecvSock::EnablePacketInfo(bool on) {
  if (!IsOpen()) return false;
  return m_ipv6 ? SetIntOption(m_fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, on ? 1 : 0)
                : SetIntOption(m_fd, IPPROTO_IP, IP_PKTINFO, on ? 1 : 0);
}
