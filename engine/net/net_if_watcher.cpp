#include "engine/net/net_if_watcher.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "engine/net/net_interfaces.h"
#include "foundation/log.h"

namespace {

constexpr size_t kMessageBytes = 16384;  // larger bursts are read in several rounds

bool IsInterfaceChange(uint16_t type) {
  return type == RTM_NEWLINK || type == RTM_DELLINK || type == RTM_NEWADDR || type == RTM_DELADDR;
}

}  // namespace

CNetIfWatcher::CNetIfWatcher(platform::EventLoop& loop) : m_loop(loop) {
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  sockaddr_nl groups{};
  groups.nl_family = AF_NETLINK;
  groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&groups), sizeof groups) != 0) {
    LogLine("network interfaces: cannot listen for changes (no routing socket)");
    if (fd >= 0) close(fd);
    return;
  }
  m_fd = fd;
  m_watch = m_loop.WatchFd(fd, POLLIN, [this](short) { OnReadable(); });
}

CNetIfWatcher::~CNetIfWatcher() {
  if (m_watch) m_loop.UnwatchFd(m_watch);
  if (m_fd >= 0) close(m_fd);
}

bool CNetIfWatcher::DrainChanges() {
  bool changed = false;
  alignas(nlmsghdr) char buffer[kMessageBytes];
  while (true) {
    sockaddr_nl from{};
    socklen_t length = sizeof from;
    const ssize_t got =
        recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOBUFS) {  // the kernel dropped messages: something changed
        changed = true;
        continue;
      }
      return changed;
    }
    if (from.nl_pid != 0) continue;  // only the kernel speaks for the interfaces
    int remaining = static_cast<int>(got);
    for (const nlmsghdr* message = reinterpret_cast<const nlmsghdr*>(buffer);
         NetlinkMessageFits(message, remaining); message = NLMSG_NEXT(message, remaining)) {
      if (IsInterfaceChange(message->nlmsg_type)) changed = true;
    }
  }
}

void CNetIfWatcher::OnReadable() {
  if (!DrainChanges()) return;
  LArrayCursor<Listener> cursor(m_listeners);
  LListener<Listener> listener;
  while (cursor.Next(listener)) listener.callback(listener.context);
}
