#include "engine/net/socket_options.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/log.h"

bool SetIntOption(int fd, int level, int name, int value) noexcept {
  return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

bool IsAddressInUseError(int error) noexcept {
  return error == EADDRINUSE || error == EADDRNOTAVAIL;
}

int BindToAnyIPv4(int fd, uint16_t port) noexcept {
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  return bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 ? 0 : errno;
}

bool IsWouldBlockError(int error) noexcept { return error == EAGAIN || error == EWOULDBLOCK; }

bool IsOutOfResourcesError(int error) noexcept {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

bool BindSocketToInterface(int fd, uint32_t interface_index) noexcept {
  char name[IF_NAMESIZE] = {};
  if (!if_indextoname(interface_index, name)) {
    LogLine("interface binding: no interface with index " + std::to_string(interface_index));
    return false;
  }
  if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name,
                 static_cast<socklen_t>(std::strlen(name))) != 0) {
    const int error = errno;
    LogLine(std::string("interface binding: cannot bind a socket to ") + name + ": " +
            std::strerror(error));
    return false;
  }
  return true;
}

uint32_t UnsentBytes(int fd) noexcept {
  int queued = 0;
  if (ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<uint32_t>(queued);
}

uint32_t UnreadBytes(int fd) noexcept {
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<uint32_t>(waiting);
}

bool PeerUid(int fd, uint32_t* uid) noexcept {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials) {
    return false;
  }
  *uid = credentials.uid;
  return true;
}
