#include "engine/net/udp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/net/net_interfaces.h"
#include "engine/net/sock_watcher.h"
#include "engine/net/socket_options.h"
#include "foundation/log.h"

namespace {

constexpr size_t kControlBytes = 128;  // room for one packet-info control message of either family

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
constexpr int kReceiveErrorRetries = 8;  // queued errors read one by one before waiting again
}  // namespace

CBsdUDPPort::CBsdUDPPort(LHandler* parent, LAsyncHost* host)
    : CUDPPort(parent),
      m_host(host),
      m_watcher(LFdWatcher::Acquire(host)),
      m_sent_timer(this, host),
      m_read_timer(this, host) {}

CBsdUDPPort::~CBsdUDPPort() {
  Close();
  m_sent_timer.Stop();
  m_read_timer.Stop();
}

int CBsdUDPPort::Open(uint16_t port, uint32_t send_buffer_size) {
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
  LHostLock lock(*m_host);
  m_fd = fd;
  m_bound_port = ReadBoundPort(fd);
  m_watcher->AddFd(fd, [this](LFdDirection direction) { OnReady(direction); });
  return 0;
}

void CBsdUDPPort::Close() {
  LHostLock lock(*m_host);
  if (!IsOpen()) return;
  // Off the watcher before the descriptor goes, so that its number, once
  // reused, is never reported to this port.
  m_watcher->RemoveFd(m_fd);
  close(m_fd);
  m_fd = -1;
  m_bound_port = 0;
  m_send.End();
  m_receive.End();
}

void CBsdUDPPort::SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) {
  LHostLock lock(*m_host);
  if (!CanSend()) return;
  m_destination = destination;
  m_send.Start(datagram);
  if (TrySend()) m_sent_timer.Start(0);
}

void CBsdUDPPort::Receive(std::span<uint8_t> buffer) {
  LHostLock lock(*m_host);
  if (!CanReceive()) return;
  m_receive.Start(buffer);
  if (TryReceive()) m_read_timer.Start(0);
}

bool CBsdUDPPort::TrySend() {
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
    if (IsWouldBlockError(errno) || errno == ENOBUFS) {
      m_watcher->Arm(m_fd, LFdDirection::kWritable);
      return false;
    }
    m_send_error = errno;  // the datagram is lost; the caller learns why
    break;
  }
  m_send.End();
  return true;
}

bool CBsdUDPPort::TryReceive() {
  for (int errors = 0;;) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t got = recvfrom(m_fd, m_receive.Next(), m_receive.Left(), 0,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (got >= 0) {
      m_receive.done += static_cast<size_t>(got);
      m_source = CNetAddr{};
      CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&from), length, &m_source);
      m_receive.End();
      return true;
    }
    if (errno == EINTR) continue;
    if (!IsWouldBlockError(errno) && ++errors < kReceiveErrorRetries) {
      // A reported error (an ICMP message, say) stands for no datagram of
      // ours: drop it, with its queued report, and go on receiving.
      char discard;
      iovec data{&discard, 1};
      msghdr message{};
      message.msg_iov = &data;
      message.msg_iovlen = 1;
      recvmsg(m_fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
      continue;
    }
    m_watcher->Arm(m_fd, LFdDirection::kReadable);
    return false;
  }
}

void CBsdUDPPort::OnReady(LFdDirection direction) {
  if (!IsOpen()) return;
  if (direction == LFdDirection::kWritable && m_send.pending && TrySend()) {
    LMessage(CUDPPort_Sent, this, Parent()).Send();
  } else if (direction == LFdDirection::kReadable && m_receive.pending && TryReceive()) {
    LMessage(CUDPPort_Read, this, Parent()).Send();
  }
}

LMessage CBsdUDPPort::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_sent_timer)
    return {CUDPPort_Sent, this, Parent()};
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_read_timer)
    return {CUDPPort_Read, this, Parent()};
  return CUDPPort::Handle(in);
}

// --- CUdpRecvSock ---------------------------------------------------------

int CUdpRecvSock::Open(uint16_t port, Family family, uint32_t scope, PortSharing sharing) {
  if (IsOpen()) return 0;
  const bool ipv6 = family == Family::kIPv6;
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 1;
  const bool shared = sharing == PortSharing::kShared;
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
  m_fd = fd;
  m_ipv6 = ipv6;
  m_scope = scope;
  m_bound_port = ReadBoundPort(fd);
  m_bound_interface = 0;
  CSockWatcher::Register(fd, this, &CUdpRecvSock::OnReady);
  return 0;
}

void CUdpRecvSock::Close() {
  if (!IsOpen()) return;
  CSockWatcher::Unregister(m_fd);
  close(m_fd);
  m_fd = -1;
  m_bound_port = 0;
  m_bound_interface = 0;
}

void CUdpRecvSock::OnReady(void* context, uint32_t kind) {
  auto* self = static_cast<CUdpRecvSock*>(context);
  if (self->m_callback) self->m_callback(self->m_context, kind);
}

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
      CSockWatcher::Arm(m_fd, kWritable);
      return 0;
    }
    return -1;
  }
}

int CUdpRecvSock::RecvFrom(CNetAddr* source, std::span<uint8_t> buffer) {
  return Receive(source, buffer, nullptr);
}

int CUdpRecvSock::RecvMsg(CNetAddr* source, std::span<uint8_t> buffer, PacketInfo* info) {
  if (info) *info = PacketInfo{};
  return Receive(source, buffer, info);
}

int CUdpRecvSock::Receive(CNetAddr* source, std::span<uint8_t> buffer, PacketInfo* info) {
  if (!IsOpen()) return -1;
  while (true) {
    sockaddr_storage from{};
    iovec data{buffer.data(), buffer.size()};
    alignas(cmsghdr) uint8_t control[kControlBytes];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (info) {
      message.msg_control = control;
      message.msg_controllen = sizeof control;
    }
    const ssize_t got = recvmsg(m_fd, &message, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (IsWouldBlockError(errno)) {
        CSockWatcher::Arm(m_fd, kReadable);
        return 0;
      }
      return -1;
    }
    if (got == 0 && !(message.msg_flags & MSG_TRUNC))
      continue;  // an empty datagram carries nothing
    if (source) {
      *source = CNetAddr{};
      CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&from), message.msg_namelen, source);
    }
    if (info) {
      *info = PacketInfo{};
      for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
           header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO &&
            header->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
          in_pktinfo packet;
          std::memcpy(&packet, CMSG_DATA(header), sizeof packet);
          info->interface_index = static_cast<uint32_t>(packet.ipi_ifindex);
          info->destination = ntohl(packet.ipi_addr.s_addr);
        } else if (header->cmsg_level == IPPROTO_IPV6 && header->cmsg_type == IPV6_PKTINFO &&
                   header->cmsg_len >= CMSG_LEN(sizeof(in6_pktinfo))) {
          in6_pktinfo packet;
          std::memcpy(&packet, CMSG_DATA(header), sizeof packet);
          info->interface_index = packet.ipi6_ifindex;
        }
      }
    }
    return static_cast<int>(got);
  }
}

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
    SetIntOption(m_fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, static_cast<int>(interface_index));
    m_scope = interface_index;
  } else {
    ip_mreqn request{};
    request.imr_ifindex = static_cast<int>(interface_index);
    setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
  }
  m_bound_interface = interface_index;
  return true;
}

bool CUdpRecvSock::ChangeMembership(int option, uint32_t group, uint32_t interface_address) {
  if (!IsOpen() || m_ipv6) return false;
  ip_mreq request{};
  request.imr_multiaddr.s_addr = htonl(group);
  request.imr_interface.s_addr = htonl(interface_address);
  return setsockopt(m_fd, IPPROTO_IP, option, &request, sizeof request) == 0;
}

bool CUdpRecvSock::JoinGroup(uint32_t group, uint32_t interface_address) {
  return ChangeMembership(IP_ADD_MEMBERSHIP, group, interface_address);
}

bool CUdpRecvSock::LeaveGroup(uint32_t group, uint32_t interface_address) {
  return ChangeMembership(IP_DROP_MEMBERSHIP, group, interface_address);
}

bool CUdpRecvSock::EnablePacketInfo(bool on) {
  if (!IsOpen()) return false;
  return m_ipv6 ? SetIntOption(m_fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, on ? 1 : 0)
                : SetIntOption(m_fd, IPPROTO_IP, IP_PKTINFO, on ? 1 : 0);
}
