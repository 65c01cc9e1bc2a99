// The machine's network interfaces as the network modules offer them.
// LIfAddrs steps through a snapshot of the interface addresses (getifaddrs).
// CNetIfList keeps one entry per IPv4 address of a running, non-loopback
// interface that has a 6-byte hardware address, each labelled with its display
// name, with " (name)" added only where two interfaces share a display name
// (several addresses of one interface share their label); a remembered
// interface is found again by its hardware address, then by its display name.
// On Linux the display name of an interface is its name. The broadcast list
// holds the IPv4 addresses of interfaces that are up, running, broadcast-capable
// and neither loopback nor point-to-point. The default interface is the one the
// lowest-metric IPv4 default route leaves through, when it is running.
// Not thread-safe: each object belongs to the thread that uses it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using CHardwareAddr = std::array<uint8_t, 6>;

// One entry of the interface-address list.
struct SIfAddr {
  std::string name;          // the interface name, e.g. "eth0"
  std::string display_name;  // shown to the user; empty means the name
  uint32_t flags = 0;        // IFF_* bits
  uint32_t index = 0;        // interface index, 0 when unknown
  bool has_ipv4 = false;
  uint32_t address = 0;  // IPv4, host order
  bool has_broadcast = false;
  uint32_t broadcast = 0;  // IPv4, host order
  bool has_hardware = false;
  CHardwareAddr hardware{};
};

// The interface-address list with a cursor that starts before the first entry.
class LIfAddrs {
 public:
  // A snapshot of the system's list (empty when it cannot be read).
  LIfAddrs();
  // A given list, for tests and for callers that already hold one.
  explicit LIfAddrs(std::vector<SIfAddr> entries) noexcept : m_entries(std::move(entries)) {}

  // Moves to the first entry on the first call, then to the next; false at
  // the end.
  bool Next() noexcept;
  void Rewind() noexcept { m_cursor = kBeforeFirst; }

  // Accessors of the current entry (Next must have answered true).
  uint32_t IndexOfCurrent() const noexcept { return Current().index; }
  uint32_t Flags() const noexcept { return Current().flags; }
  bool Address(uint32_t* out) const noexcept;
  bool BroadcastAddress(uint32_t* out) const noexcept;
  bool HardwareAddress(CHardwareAddr* out) const noexcept;
  std::string_view BsdName() const noexcept { return Current().name; }
  std::string_view DisplayName() const noexcept;

  const std::vector<SIfAddr>& Entries() const noexcept { return m_entries; }

 private:
  static constexpr size_t kBeforeFirst = static_cast<size_t>(-1);
  const SIfAddr& Current() const noexcept { return m_entries[m_cursor]; }

  std::vector<SIfAddr> m_entries;
  size_t m_cursor = kBeforeFirst;
};

// Interface classes by their flags.
bool IsBroadcastCapable(uint32_t flags) noexcept;
bool IsSelectable(uint32_t flags) noexcept;

struct CNetIfEntry {
  CHardwareAddr hardware{};
  std::string display_name;
  std::string label;
  std::string bsd_name;
};

class CNetIfList {
 public:
  // Rebuilds the list from the system's interfaces, or from `addrs`.
  void Refresh();
  void Refresh(LIfAddrs& addrs);

  uint32_t Count() const noexcept { return static_cast<uint32_t>(m_entries.size()); }
  const CNetIfEntry& operator[](uint32_t index) const noexcept { return m_entries[index]; }

  const CNetIfEntry* FindByBsdName(std::string_view name) const noexcept;
  // The label of the first entry of that interface, or empty.
  std::string LabelOfBsdName(std::string_view name) const;
  // The interface name of the entry with that label, or empty.
  std::string BsdNameOfLabel(std::string_view label) const;
  bool GetByBsdName(std::string_view name, CHardwareAddr* hardware,
                    std::string* display_name) const;
  // The interface with that hardware address; else the first whose display
  // name matches; else empty.
  std::string Resolve(const CHardwareAddr& hardware, std::string_view display_name) const;

 private:
  std::vector<CNetIfEntry> m_entries;
};

// IPv4 addresses (host order) of every broadcast-capable interface, in list
// order.
void ListBroadcastIfaces(std::vector<uint32_t>* out);
void ListBroadcastIfaces(LIfAddrs& addrs, std::vector<uint32_t>* out);
bool FindBroadcastIface(uint32_t address_host_order);

// The index of the interface that the preferred IPv4 default route uses,
// when that interface is running; 0 when there is none.
uint32_t DefaultInterfaceIndex();

struct nlmsghdr;

// NLMSG_OK, without comparing the header's unsigned length with the signed
// count of bytes left: a routing message fits when its header and its whole
// length do.
bool NetlinkMessageFits(const nlmsghdr* message, int remaining) noexcept;
