// Small socket helpers shared by the UDP, TCP and multiplexer sockets.
// Linux has no per-socket SIGPIPE switch: every send passes MSG_NOSIGNAL
// (kSendFlags). Binding a socket to an interface (SO_BINDTODEVICE) is done
// once per socket: an unprivileged user may set it on a fresh socket but not
// change or clear it, so changing interface means opening a new socket.
// Any thread; each call works on the descriptor it is given.
#pragma once

#include <sys/socket.h>

#include <cstdint>

inline constexpr int kSendFlags = MSG_NOSIGNAL;

// setsockopt with an int value; true on success.
bool SetIntOption(int fd, int level, int name, int value) noexcept;

// Binds an IPv4 socket to `port` (0: any free port) on every local address:
// 0, or the errno of the failure.
int BindToAnyIPv4(int fd, uint16_t port) noexcept;

// Whether a bind failure means the address is held elsewhere (or not ours).
bool IsAddressInUseError(int error) noexcept;

// Whether a send or receive error means "try again later".
bool IsWouldBlockError(int error) noexcept;

// Whether an accept failure means the process or the system is out of
// descriptors or memory: waiting for readability again would report the same
// pending connection at once, so the caller backs off before trying again.
bool IsOutOfResourcesError(int error) noexcept;

// Binds the socket to the interface with that index (SO_BINDTODEVICE). A
// refusal is logged once per call with the interface name and the reason.
bool BindSocketToInterface(int fd, uint32_t interface_index) noexcept;

// Bytes written to a stream socket that the peer has not yet acknowledged
// (SIOCOUTQ); 0 when unknown.
uint32_t UnsentBytes(int fd) noexcept;

// Bytes that have arrived on a socket and wait to be read (FIONREAD); 0 when
// unknown.
uint32_t UnreadBytes(int fd) noexcept;

// The uid of the process at the other end of a Unix-domain socket; false
// when the system cannot tell.
bool PeerUid(int fd, uint32_t* uid) noexcept;
