#include "engine/net/net_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kBroadcastMask =
    IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_LOOPBACK | IFF_POINTOPOINT;
constexpr uint32_t kBroadcastWant = IFF_UP | IFF_BROADCAST | IFF_RUNNING;
constexpr uint32_t kSelectableMask = IFF_RUNNING | IFF_LOOPBACK;
constexpr uint32_t kSelectableWant = IFF_RUNNING;

uint32_t IPv4Of(const sockaddr* address) {
  sockaddr_in in4;
  std::memcpy(&in4, address, sizeof in4);
  return ntohl(in4.sin_addr.s_addr);
}

std::vector<SIfAddr> ReadSystemList() {
  std::vector<SIfAddr> entries;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return entries;
  for (const ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_name) continue;
    SIfAddr entry;
    entry.name = it->ifa_name;
    entry.flags = it->ifa_flags;
    entry.index = if_nametoindex(it->ifa_name);
    const sockaddr* address = it->ifa_addr;
    if (address && address->sa_family == AF_INET) {
      entry.has_ipv4 = true;
      entry.address = IPv4Of(address);
      if ((it->ifa_flags & IFF_BROADCAST) && it->ifa_broadaddr &&
          it->ifa_broadaddr->sa_family == AF_INET) {
        entry.has_broadcast = true;
        entry.broadcast = IPv4Of(it->ifa_broadaddr);
      }
    } else if (address && address->sa_family == AF_PACKET) {
      sockaddr_ll link;
      std::memcpy(&link, address, sizeof link);
      if (link.sll_halen == entry.hardware.size()) {
        entry.has_hardware = true;
        std::memcpy(entry.hardware.data(), link.sll_addr, entry.hardware.size());
      }
    }
    entries.push_back(std::move(entry));
  }
  freeifaddrs(list);
  return entries;
}

}  // namespace

LIfAddrs::LIfAddrs() : m_entries(ReadSystemList()) {}

bool LIfAddrs::Next() noexcept {
  const size_t next = m_cursor == kBeforeFirst ? 0 : m_cursor + 1;
  if (next >= m_entries.size()) {
    m_cursor = m_entries.size();  // past the end: stays there
    return false;
  }
  m_cursor = next;
  return true;
}

bool LIfAddrs::Address(uint32_t* out) const noexcept {
  if (!Current().has_ipv4) return false;
  *out = Current().address;
  return true;
}

bool LIfAddrs::BroadcastAddress(uint32_t* out) const noexcept {
  if (!Current().has_broadcast) return false;
  *out = Current().broadcast;
  return true;
}

bool LIfAddrs::HardwareAddress(CHardwareAddr* out) const noexcept {
  if (!Current().has_hardware) return false;
  *out = Current().hardware;
  return true;
}

std::string_view LIfAddrs::DisplayName() const noexcept {
  return Current().display_name.empty() ? std::string_view(Current().name)
                                        : std::string_view(Current().display_name);
}

bool IsBroadcastCapable(uint32_t flags) noexcept {
  return (flags & kBroadcastMask) == kBroadcastWant;
}

bool IsSelectable(uint32_t flags) noexcept { return (flags & kSelectableMask) == kSelectableWant; }

void CNetIfList::Refresh() {
  LIfAddrs addrs;
  Refresh(addrs);
}

void CNetIfList::Refresh(LIfAddrs& addrs) {
  m_entries.clear();
  addrs.Rewind();
  while (addrs.Next()) {
    uint32_t address;
    if (!addrs.Address(&address) || !IsSelectable(addrs.Flags())) continue;
    CNetIfEntry entry;
    entry.bsd_name = addrs.BsdName();
    entry.display_name = addrs.DisplayName();
    m_entries.push_back(std::move(entry));
  }
  // Each entry takes the hardware address of its interface; interfaces without
  // a 6-byte one (tunnels, for instance) cannot be remembered and are left out.
  for (size_t i = m_entries.size(); i-- > 0;) {
    bool found = false;
    addrs.Rewind();
    while (!found && addrs.Next()) {
      if (addrs.BsdName() == m_entries[i].bsd_name)
        found = addrs.HardwareAddress(&m_entries[i].hardware);
    }
    if (!found) m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (size_t i = 0; i < m_entries.size(); ++i) {
    CNetIfEntry& entry = m_entries[i];
    if (!entry.label.empty()) continue;
    bool clash = false;
    for (size_t j = i + 1; j < m_entries.size(); ++j) {
      CNetIfEntry& later = m_entries[j];
      // Entries of one interface (several addresses) share their display name
      // without clashing; only another interface's entry makes the label
      // carry the name.
      if (later.display_name == entry.display_name && later.bsd_name != entry.bsd_name) {
        later.label = later.display_name + " (" + later.bsd_name + ")";
        clash = true;
      }
    }
    if (clash) {
      for (size_t j = i + 1; j < m_entries.size(); ++j) {
        if (m_entries[j].bsd_name == entry.bsd_name)
          m_entries[j].label = entry.display_name + " (" + entry.bsd_name + ")";
      }
    }
    entry.label = clash ? entry.display_name + " (" + entry.bsd_name + ")" : entry.display_name;
  }
}

const CNetIfEntry* CNetIfList::FindByBsdName(std::string_view name) const noexcept {
  for (const CNetIfEntry& entry : m_entries) {
    if (entry.bsd_name == name) return &entry;
  }
  return nullptr;
}

std::string CNetIfList::LabelOfBsdName(std::string_view name) const {
  const CNetIfEntry* entry = FindByBsdName(name);
  return entry ? entry->label : std::string();
}

std::string CNetIfList::BsdNameOfLabel(std::string_view label) const {
  for (const CNetIfEntry& entry : m_entries) {
    if (entry.label == label) return entry.bsd_name;
  }
  return {};
}

bool CNetIfList::GetByBsdName(std::string_view name, CHardwareAddr* hardware,
                              std::string* display_name) const {
  const CNetIfEntry* entry = FindByBsdName(name);
  if (!entry) return false;
  if (hardware) *hardware = entry->hardware;
  if (display_name) *display_name = entry->display_name;
  return true;
}

std::string CNetIfList::Resolve(const CHardwareAddr& hardware,
                                std::string_view display_name) const {
  for (const CNetIfEntry& entry : m_entries) {
    if (entry.hardware == hardware) return entry.bsd_name;
  }
  for (const CNetIfEntry& entry : m_entries) {
    if (entry.display_name == display_name) return entry.bsd_name;
  }
  return {};
}

void ListBroadcastIfaces(LIfAddrs& addrs, std::vector<uint32_t>* out) {
  out->clear();
  addrs.Rewind();
  while (addrs.Next()) {
    uint32_t address;
    if (IsBroadcastCapable(addrs.Flags()) && addrs.Address(&address)) out->push_back(address);
  }
}

void ListBroadcastIfaces(std::vector<uint32_t>* out) {
  LIfAddrs addrs;
  ListBroadcastIfaces(addrs, out);
}

bool FindBroadcastIface(uint32_t address_host_order) {
  std::vector<uint32_t> list;
  ListBroadcastIfaces(&list);
  return std::find(list.begin(), list.end(), address_host_order) != list.end();
}

namespace {

// One IPv4 default route of the main table.
struct DefaultRoute {
  uint32_t interface_index;
  uint32_t metric;
};

// Asks the kernel for its IPv4 routes and keeps the default ones. Replies
// that do not come from the kernel are ignored.
std::vector<DefaultRoute> ReadDefaultRoutes() {
  std::vector<DefaultRoute> routes;
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return routes;
  struct {
    nlmsghdr header;
    rtmsg route;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.route.rtm_family = AF_INET;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) <
      0) {
    close(fd);
    return routes;
  }
  alignas(nlmsghdr) char buffer[16384];
  bool done = false;
  while (!done) {
    sockaddr_nl from{};
    socklen_t from_length = sizeof from;
    const ssize_t got =
        recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (from.nl_pid != 0) continue;
    int remaining = static_cast<int>(got);
    for (const nlmsghdr* message = reinterpret_cast<const nlmsghdr*>(buffer);
         NetlinkMessageFits(message, remaining); message = NLMSG_NEXT(message, remaining)) {
      if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
        done = true;
        break;
      }
      if (message->nlmsg_type != RTM_NEWROUTE || message->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        continue;
      const rtmsg* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
      if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST)
        continue;
      uint32_t table = route->rtm_table;
      uint32_t interface_index = 0;
      uint32_t metric = 0;
      int attribute_length = static_cast<int>(RTM_PAYLOAD(message));
      for (const rtattr* attribute = RTM_RTA(route); RTA_OK(attribute, attribute_length);
           attribute = RTA_NEXT(attribute, attribute_length)) {
        if (RTA_PAYLOAD(attribute) < sizeof(uint32_t)) continue;
        uint32_t value;
        std::memcpy(&value, RTA_DATA(attribute), sizeof value);
        if (attribute->rta_type == RTA_OIF) interface_index = value;
        if (attribute->rta_type == RTA_PRIORITY) metric = value;
        if (attribute->rta_type == RTA_TABLE) table = value;
      }
      if (table == RT_TABLE_MAIN && interface_index != 0)
        routes.push_back({interface_index, metric});
    }
  }
  close(fd);
  return routes;
}

}  // namespace

uint32_t DefaultInterfaceIndex() {
  std::vector<DefaultRoute> routes = ReadDefaultRoutes();
  std::stable_sort(routes.begin(), routes.end(), [](const DefaultRoute& a, const DefaultRoute& b) {
    return a.metric < b.metric;
  });
  LIfAddrs addrs;
  for (const DefaultRoute& route : routes) {
    addrs.Rewind();
    while (addrs.Next()) {
      if (addrs.IndexOfCurrent() == route.interface_index && (addrs.Flags() & IFF_RUNNING)) {
        return route.interface_index;
      }
    }
  }
  return 0;
}

bool NetlinkMessageFits(const nlmsghdr* message, int remaining) noexcept {
  return remaining >= static_cast<int>(sizeof(nlmsghdr)) &&
         message->nlmsg_len >= sizeof(nlmsghdr) &&
         message->nlmsg_len <= static_cast<unsigned>(remaining);
}
