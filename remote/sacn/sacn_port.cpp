/*
 * Carries the merge hub's universes over E1.31 multicast. The hub's overrides open the socket,
 * build and send a packet per universe, and pass parsed datagrams back through Receive. Group
 * memberships follow the bound universes and the chosen interface, and m_interface records where
 * they were joined, so a leave has to use it before it changes. The holder supplies the interface
 * name from the settings and applies it again when the machine's interfaces change.
 */
#include "remote/sacn/sacn_port.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <random>

#include "engine/net/net_interfaces.h"
#include "engine/net/socket_options.h"
#include "engine/net/udp_port.h"
#include "foundation/prefs/app_settings.h"

namespace {

// The first holder constructed registers itself here and only that one clears it; the pointer does
// not own.
CSacnPortHolder* g_holder = nullptr;

// Multicast stays on the local link.
constexpr int kMulticastTtl = 1;

// Only the index is filled in; index 0 with a zero address returns the choice to the system.
void SetMulticastInterface(int fd, uint32_t index) {
  ip_mreqn request{};
  request.imr_ifindex = static_cast<int>(index);
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
}

}  // namespace

// One pass serves both choices: the primary interface is taken provisionally, and a name match
// replaces it. With primary index 2 and a name found at index 3, index 3 wins; if the name is
// absent or empty, 2 stays.
SSacnInterface ChooseSacnInterface(LIfAddrs& addrs, uint32_t primary_index, std::string_view name) {
  SSacnInterface chosen;
  addrs.Rewind();
  while (addrs.Next()) {
    uint32_t address = 0;
    if ((addrs.Flags() & IFF_RUNNING) == 0 || !addrs.Address(&address)) continue;
    if (primary_index != 0 && addrs.IndexOfCurrent() == primary_index) {
      chosen.index = primary_index;
      chosen.address = address;
    }
    if (!name.empty() && addrs.DisplayName() == name) {
      chosen.index = addrs.IndexOfCurrent();
      chosen.address = address;
      // Stopping here keeps a later entry of the primary interface from overwriting the match.
      break;
    }
  }
  return chosen;
}

SacnCid MakeSacnCid() {
  SacnCid cid{};
  size_t filled = 0;
  while (filled < cid.size()) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from `filled`.
    const ssize_t got = getrandom(cid.data() + filled, cid.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      // No kernel entropy call: the library's source still differs per start.
      std::random_device device;
      // Bytes the kernel already delivered are kept; only the rest is filled.
      for (size_t i = filled; i < cid.size(); ++i) cid[i] = static_cast<uint8_t>(device());
      filled = cid.size();
    }
  }
  // The low four bits stay random: 0xAB becomes 0x4B.
  cid[6] = static_cast<uint8_t>((cid[6] & 0x0F) | 0x40);  // version 4
  cid[8] = static_cast<uint8_t>((cid[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return cid;
}

CSacnPort::CSacnPort(LHandler* parent, LAsyncHost* host, uint16_t udp_port)
    : CNetDmxMerge(parent, host), m_udp_port(udp_port), m_cid(MakeSacnCid()) {}

// Shutdown runs here because, once the base destructor is reached, virtual calls no longer arrive
// at this class's overrides.
CSacnPort::~CSacnPort() { Shutdown(); }

std::unique_ptr<CNetDmxTransport> CSacnPort::CreateTransport() {
  auto transport = std::make_unique<CNetDmxSockTransport>(Host(), this);
  CUdpRecvSock& sock = transport->Socket();
  if (sock.Open(m_udp_port, CNetAddr::Family::kIPv4, CUdpRecvSock::kNoScope,
                CUdpRecvSock::PortSharing::kShared) != 0) {
    return nullptr;
  }
  const int fd = sock.Descriptor();
  // Without this option the system refuses to send to a broadcast address.
  SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1);
  SetIntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL, kMulticastTtl);
  // Lets receivers on this same machine see the packets sent here.
  SetIntOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP, 1);
  return transport;
}

// The mode test guards the downcast below, and callers take null to mean that there are no
// memberships to manage.
CUdpRecvSock* CSacnPort::GroupSocket() {
  if (GetMode() != Mode::kProtocol || Transport() == nullptr) return nullptr;
  // In mode 2 the transport is the one CreateTransport made.
  return &static_cast<CNetDmxSockTransport*>(Transport())->Socket();
}

// The sequence advances before Send is tried, so a failed send still uses up a number. Only the
// built part of the array goes out: 24 slots make 150 bytes.
bool CSacnPort::SendUniverse(CNetDmxUniverse& universe) {
  std::array<uint8_t, kE131MaxDatagramBytes> packet;  // on the stack: no allocation per packet
  const size_t length =
      BuildE131Data(packet, m_cid, universe.SendPriority(), universe.Sequence()++,
                    static_cast<uint16_t>(universe.Number()), universe.SentData());
  return Send(&universe, universe.Destination(), std::span<const uint8_t>(packet.data(), length));
}

void CSacnPort::ParseDatagram(uint32_t source, std::span<const uint8_t> datagram) {
  if (const auto dmx = ParseE131Dmx(datagram)) Receive(source, dmx->universe, dmx->slot_bytes);
}

void CSacnPort::UniverseAdded(CNetDmxUniverse& universe) {
  if (CUdpRecvSock* sock = GroupSocket()) {
    sock->JoinGroup(SacnGroupAddress(static_cast<uint16_t>(universe.Number())), m_interface.address);
  }
}

// The group must be left on the address it was joined with, which is why m_interface changes only
// in ApplySettings, after all groups have been left.
void CSacnPort::UniverseRemoved(uint32_t universe) {
  if (CUdpRecvSock* sock = GroupSocket()) {
    sock->LeaveGroup(SacnGroupAddress(static_cast<uint16_t>(universe)), m_interface.address);
  }
}

// Moves every membership to the interface the name resolves to. The leaves come first, while
// m_interface still holds the old address.
void CSacnPort::ApplySettings(std::string_view settings) {
  CUdpRecvSock* const sock = GroupSocket();
  const auto universes = Universes();
  if (sock) {
    for (size_t i = universes.size(); i-- > 0;) {
      sock->LeaveGroup(SacnGroupAddress(static_cast<uint16_t>(universes[i]->Number())),
                       m_interface.address);
    }
  }
  // The name is kept even when there is no socket to apply it to.
  m_name.assign(settings);
  m_interface = SSacnInterface{};
  if (!sock) return;
  if (m_test_addrs) {
    m_interface = ChooseSacnInterface(*m_test_addrs, m_test_primary, m_name);
  } else {
    const uint32_t primary = DefaultInterfaceIndex();
    LIfAddrs addrs;
    m_interface = ChooseSacnInterface(addrs, primary, m_name);
  }
  SetMulticastInterface(sock->Descriptor(), m_interface.index);
  for (CNetDmxUniverse* universe : universes) {
    sock->JoinGroup(SacnGroupAddress(static_cast<uint16_t>(universe->Number())), m_interface.address);
  }
}

// The interface and the memberships belong to the worker, so applying them from another thread
// needs the host lock.
void CSacnPort::ChooseInterface(std::string_view name) {
  SetSettings(name);
  LHostLock lock(*Host());
  ApplySettings(name);
}

CSacnPortHolder::CSacnPortHolder(LHandler* parent, LAsyncHost* host, CAppSettings* settings,
                                 platform::EventLoop& loop, uint16_t udp_port)
    : CSacnPort(parent, host, udp_port), m_rcv_mode(this), m_settings(settings), m_watcher(loop) {
  if (g_holder == nullptr) g_holder = this;
  m_watcher.AddListener(this, &CSacnPortHolder::InterfacesChanged);
  if (m_settings) m_settings->AddListener(this, &CSacnPortHolder::SettingsChanged);
  // Applies the name once at start, since the listeners report only later changes.
  Reapply();
}

// Both listeners go first, so no callback reaches a holder being torn down; the base destructor
// shuts the port down afterwards.
CSacnPortHolder::~CSacnPortHolder() {
  if (m_settings) m_settings->RemoveListener(this, &CSacnPortHolder::SettingsChanged);
  m_watcher.RemoveListener(this, &CSacnPortHolder::InterfacesChanged);
  if (g_holder == this) g_holder = nullptr;
}

CSacnPortHolder* CSacnPortHolder::Instance() noexcept { return g_holder; }

// m_applied keeps its own copy of the name for SettingsChanged to compare against. Without
// settings the name is empty, which selects the primary interface.
void CSacnPortHolder::Reapply() {
  m_applied = m_settings ? std::string(m_settings->GetString(kInterfaceSetting).View()) : std::string();
  ChooseInterface(m_applied);
}

void CSacnPortHolder::SettingsChanged(void* self, LRecChange& /*change*/) {
  // Any edit of the settings may be this one; only a new name is applied.
  auto* holder = static_cast<CSacnPortHolder*>(self);
  if (holder->m_settings && holder->m_settings->GetString(kInterfaceSetting).View() != holder->m_applied) {
    holder->Reapply();
  }
}

// Applies without comparing names, because an unchanged name may now stand for another index or
// address.
void CSacnPortHolder::InterfacesChanged(void* self) { static_cast<CSacnPortHolder*>(self)->Reapply(); }
