#include "engine/net/net_address.h"

#include <arpa/inet.h>

#include <cstring>

#include "foundation/text/numbers.h"

CNetAddr CNetAddr::IPv4(uint32_t address_host_order, uint16_t port) noexcept {
  CNetAddr addr;
  std::memcpy(addr.bytes.data(), &address_host_order, sizeof address_host_order);
  addr.port = port;
  addr.family = Family::kIPv4;
  return addr;
}

CNetAddr CNetAddr::IPv6(const std::array<uint8_t, 16>& address, uint16_t port) noexcept {
  CNetAddr addr;
  addr.bytes = address;
  addr.port = port;
  addr.family = Family::kIPv6;
  return addr;
}

bool CNetAddr::FromSockAddr(const sockaddr* address, socklen_t length, CNetAddr* out) noexcept {
  if (!address) return false;
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    sockaddr_in in4;
    std::memcpy(&in4, address, sizeof in4);
    *out = IPv4(ntohl(in4.sin_addr.s_addr), ntohs(in4.sin_port));
    return true;
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof in6);
    std::array<uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &in6.sin6_addr, bytes.size());
    *out = IPv6(bytes, ntohs(in6.sin6_port));
    return true;
  }
  return false;
}

uint32_t CNetAddr::IPv4Address() const noexcept {
  if (IsIPv6()) return 0;
  uint32_t value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

socklen_t CNetAddr::ToSockAddr(sockaddr_storage* out, uint32_t scope) const noexcept {
  std::memset(out, 0, sizeof *out);
  if (IsIPv6()) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    std::memcpy(&in6.sin6_addr, bytes.data(), bytes.size());
    in6.sin6_scope_id = scope;
    std::memcpy(out, &in6, sizeof in6);
    return sizeof in6;
  }
  sockaddr_in in4{};
  in4.sin_family = AF_INET;
  in4.sin_port = htons(port);
  in4.sin_addr.s_addr = htonl(IPv4Address());
  std::memcpy(out, &in4, sizeof in4);
  return sizeof in4;
}

bool CNetAddr::Equals(const CNetAddr& other) const noexcept {
  if (family != other.family || port != other.port) return false;
  if (IsIPv6()) return bytes == other.bytes;
  return IPv4Address() == other.IPv4Address();
}

std::string FormatIPv4(uint32_t address_host_order) {
  in_addr in{};
  in.s_addr = htonl(address_host_order);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

uint32_t ParseIPv4(std::string_view text) {
  // inet_aton wants a terminated text; an address never needs more than this.
  char buffer[64];
  if (text.size() >= sizeof buffer) return 0;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  in_addr in{};
  if (inet_aton(buffer, &in) == 0) return 0;
  return ntohl(in.s_addr);
}

std::string FormatHostPort(uint32_t address_host_order, uint16_t port) {
  std::string text = FormatIPv4(address_host_order);
  if (port != 0) {
    text += ':';
    text += FormatULong(port).View();
  }
  return text;
}

bool ParsePortAfterColon(std::string_view text, uint16_t* port) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const LNumScan<long> number = ScanLong(text.substr(colon + 1));
  if (number.length == 0 || number.out_of_range || number.value < 0 || number.value > 0xFFFF)
    return false;
  *port = static_cast<uint16_t>(number.value);
  return true;
}

std::string_view HostBeforeColon(std::string_view text) {
  std::string_view host = text.substr(0, text.find(':'));
  while (!host.empty() && (host.back() == ' ' || host.back() == '\t' || host.back() == '\n' ||
                           host.back() == '\r')) {
    host.remove_suffix(1);
  }
  return host;
}
