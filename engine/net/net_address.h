// Socket addresses and the text forms of IPv4 addresses.
// CNetAddr is the address record every socket of the engine speaks in: 16
// address bytes (IPv6 in network order; IPv4 as a 32-bit value in host order),
// a port in host order and the family. The text helpers write and read dotted
// decimal addresses and "host:port" texts as the network modules show them.
// Any thread.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct CNetAddr {
  enum class Family : uint8_t { kIPv4 = 0, kIPv6 = 1 };

  std::array<uint8_t, 16> bytes{};  // IPv6 address, or the IPv4 value in bytes 0..3
  uint16_t port = 0;                // host order
  Family family = Family::kIPv4;

  static CNetAddr IPv4(uint32_t address_host_order, uint16_t port) noexcept;
  static CNetAddr IPv6(const std::array<uint8_t, 16>& address, uint16_t port) noexcept;
  // From a socket address of family AF_INET or AF_INET6; false otherwise.
  static bool FromSockAddr(const sockaddr* address, socklen_t length, CNetAddr* out) noexcept;

  bool IsIPv6() const noexcept { return family == Family::kIPv6; }
  // The IPv4 address in host order (0 for an IPv6 address).
  uint32_t IPv4Address() const noexcept;

  // Fills `out` for connect/sendto; `scope` is the IPv6 interface index.
  // Returns the length to pass along.
  socklen_t ToSockAddr(sockaddr_storage* out, uint32_t scope = 0) const noexcept;

  // Same family and port, and the same address (all 16 bytes for IPv6, the
  // 32-bit value for IPv4).
  bool Equals(const CNetAddr& other) const noexcept;
};

// "192.168.0.1" for 0xC0A80001.
std::string FormatIPv4(uint32_t address_host_order);
// The address in host order; 0 when the text is not an address (the same
// value as "0.0.0.0"). Accepts what inet_aton accepts.
uint32_t ParseIPv4(std::string_view text);
// The dotted address, followed by ":" and the port when the port is not 0.
std::string FormatHostPort(uint32_t address_host_order, uint16_t port);
// Reads the number after the first ":" as strtol would (leading blanks and
// a sign allowed);
// false without a ":", without digits, or when the number is not a port.
bool ParsePortAfterColon(std::string_view text, uint16_t* port);
// The text before the first ":" (or all of it), trailing white space removed.
std::string_view HostBeforeColon(std::string_view text);
