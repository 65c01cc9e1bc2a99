#include "remote/artnet/an_if_mgr.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/net_interfaces.h"
#include "foundation/rec_registry.h"
#include "foundation/records/param_list.h"
#include "platform/headless/headless_loop.h"
#include "remote/artnet/artnet_port.h"
#include "tests/remote/net_port_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace an_if_mgr_test {

namespace {

using engine_test::ManualHost;
using Mode = CNetDmxMerge::Mode;

constexpr uint32_t kUp = IFF_UP | IFF_RUNNING | IFF_BROADCAST;

SIfAddr Entry(const char* name, uint32_t index, uint32_t broadcast, uint32_t flags = kUp) {
  SIfAddr entry;
  entry.name = name;
  entry.index = index;
  entry.flags = flags;
  entry.has_ipv4 = true;
  entry.address = (broadcast & 0xFFFFFF00u) | 1;
  entry.has_broadcast = true;
  entry.broadcast = broadcast;
  return entry;
}

// eth0 (index 2) is the default interface; eth1 (3) a second one; eth2 (4)
// is down; wlan0 (5) has only an IPv6 address.
std::vector<SIfAddr> Machine() {
  SIfAddr v6 = Entry("wlan0", 5, 0);
  v6.has_ipv4 = false;
  v6.has_broadcast = false;
  return {Entry("eth0", 2, 0x0200FFFF), Entry("eth1", 3, 0x0A00FFFF),
          Entry("eth2", 4, 0xC0A801FF, IFF_UP | IFF_BROADCAST), v6};
}

TEST(AnIfMgr, BroadcastAddressFollowsTheChosenInterface) {
  struct Case {
    const char* name;
    uint32_t primary;
    uint32_t expected;
  };
  const Case cases[] = {
      {"", 2, 0x0200FFFF},       // no choice: the default interface
      {"eth1", 2, 0x0A00FFFF},   // the chosen one
      {"eth9", 2, 0x0200FFFF},   // absent: the default interface still
      {"eth2", 2, 0x0200FFFF},   // not running
      {"wlan0", 2, 0x0200FFFF},  // no IPv4
      {"eth9", 0, 0xFFFFFFFF},   // no default route either
      {"eth1", 0, 0x0A00FFFF},
  };
  for (const Case& c : cases) {
    LIfAddrs addrs(Machine());
    EXPECT_EQ(ChooseBroadcastAddress(addrs, c.primary, c.name), c.expected) << c.name << " " << c.primary;
  }
}

// One address is served on an interface that holds several: the first when
// the interface is chosen by name, the last when it is the default one.
TEST(AnIfMgr, InterfaceWithTwoAddressesServesOneOfThem) {
  struct Case {
    const char* name;
    uint32_t primary;
    uint32_t expected;
  };
  const Case cases[] = {
      {"eth0", 2, 0x02FFFFFF},
      {"eth0", 0, 0x02FFFFFF},
      {"", 2, 0x0AFFFFFF},
      {"eth9", 2, 0x0AFFFFFF},
  };
  for (const Case& c : cases) {
    LIfAddrs addrs({Entry("eth0", 2, 0x02FFFFFF), Entry("eth0", 2, 0x0AFFFFFF)});
    EXPECT_EQ(ChooseBroadcastAddress(addrs, c.primary, c.name), c.expected) << c.name << " " << c.primary;
  }
}

struct Changes {
  int calls = 0;
  static void Count(void* self, LRecChange& /*change*/) { ++static_cast<Changes*>(self)->calls; }
};

class AnIfMgrParams : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFoundationSchemas(); }
  long Value(std::string_view key) { return LParamList::GetIntOr(params.Root(), key, -1); }

  platform::headless::HeadlessLoop loop;
  CRecNotifier params{LParamList::NewList()};
};

TEST_F(AnIfMgrParams, ANewBroadcastAddressTogglesItsEntryAndTellsTheListeners) {
  CAnIfMgr manager(params, loop);
  Changes changes;
  params.AddListener(&changes, &Changes::Count);
  const long before = LParamList::GetIntOr(params.Root(), CAnIfMgr::kBcAddrKey, 0);

  manager.SetInterfaceName("eth1");
  LIfAddrs machine(Machine());
  manager.Recompute(machine, 2);
  EXPECT_EQ(manager.BroadcastAddress(), 0x0A00FFFFu);
  EXPECT_EQ(Value(CAnIfMgr::kBcAddrKey), 1 - before);
  EXPECT_GT(changes.calls, 0);

  // The same address again changes nothing.
  const int calls = changes.calls;
  manager.Recompute(machine, 2);
  EXPECT_EQ(changes.calls, calls);
  EXPECT_EQ(Value(CAnIfMgr::kBcAddrKey), 1 - before);

  // The interface goes: back to the default interface, toggled back.
  std::vector<SIfAddr> without = Machine();
  without.erase(without.begin() + 1);
  LIfAddrs gone(without);
  manager.Recompute(gone, 2);
  EXPECT_EQ(manager.BroadcastAddress(), 0x0200FFFFu);
  EXPECT_EQ(Value(CAnIfMgr::kBcAddrKey), before);
  params.RemoveListener(&changes, &Changes::Count);
}

TEST_F(AnIfMgrParams, EveryInterfaceChangeTogglesTheNetworkEntry) {
  CAnIfMgr manager(params, loop);
  EXPECT_EQ(Value(CAnIfMgr::kNetCfgKey), -1);
  CAnIfMgr::OnNetworkChange(&manager);
  EXPECT_EQ(Value(CAnIfMgr::kNetCfgKey), 1);
  CAnIfMgr::OnNetworkChange(&manager);
  EXPECT_EQ(Value(CAnIfMgr::kNetCfgKey), 0);
}

TEST(AnMgr, LivesFromTheFirstUserToTheLast) {
  RegisterFoundationSchemas();
  platform::headless::HeadlessLoop loop;
  EXPECT_EQ(CAnMgr::Current(), nullptr);
  auto first = CAnMgr::Obtain(loop);
  auto second = CAnMgr::Obtain(loop);
  EXPECT_EQ(first, second);
  EXPECT_EQ(CAnMgr::Current(), first);
  first.reset();
  EXPECT_NE(CAnMgr::Current(), nullptr);
  second.reset();
  EXPECT_EQ(CAnMgr::Current(), nullptr);
  auto again = CAnMgr::Obtain(loop);
  EXPECT_NE(again, nullptr);
}

// --- The interface choice on real interfaces, in a namespace of the test's own.

namespace veths {

constexpr int kNoVeth = 76;
constexpr char kRole[] = "artnet-veths";

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What leaves through one end of a veth pair, seen at the other end: the
// destination addresses of the ArtDmx datagrams that arrive there.
class ArtDmxCapture {
 public:
  explicit ArtDmxCapture(const char* far_end) {
    m_fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_IP));
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_IP);
    address.sll_ifindex = static_cast<int>(if_nametoindex(far_end));
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ADD_FAILURE() << "cannot capture on " << far_end;
    }
  }
  ~ArtDmxCapture() {
    if (m_fd >= 0) close(m_fd);
  }
  // The destinations (host order) of the ArtDmx datagrams that came so far.
  std::vector<uint32_t> Take() {
    std::vector<uint32_t> seen;
    uint8_t packet[2048];
    ssize_t got;
    while ((got = recv(m_fd, packet, sizeof packet, 0)) > 0) {
      const size_t length = static_cast<size_t>(got);
      if (length < 20 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_UDP) continue;
      const size_t udp = size_t{packet[0] & 0x0Fu} * 4;
      if (length < udp + 8 + 8 || std::memcmp(packet + udp + 8, "Art-Net", 8) != 0) continue;
      seen.push_back(uint32_t{packet[16]} << 24 | uint32_t{packet[17]} << 16 |
                     uint32_t{packet[18]} << 8 | packet[19]);
    }
    return seen;
  }

 private:
  int m_fd = -1;
};

constexpr uint32_t kDefaultBroadcast = 0x0A4E00FF;  // 10.78.0.255, qva0's
constexpr uint32_t kSecondBroadcast = 0x0A4F00FF;   // 10.79.0.255, qvb0's
constexpr uint32_t kLateBroadcast = 0x0A5000FF;     // 10.80.0.255, qvc0's

// Two veth pairs, the first with the default route. The interface manager
// picks the chosen interface's broadcast address, falls back to the default
// interface's for a name no interface has, and follows an interface that
// comes up later; an ArtDmx sent to the address it picks leaves through that
// interface and no other.
void Scenario() {
  if (!Run("ip link add qva0 type veth peer name qva1") ||
      !Run("ip link add qvb0 type veth peer name qvb1") ||
      !Run("ip addr add 10.78.0.1/24 brd + dev qva0") ||
      !Run("ip addr add 10.79.0.1/24 brd + dev qvb0") || !Run("ip link set qva1 up") ||
      !Run("ip link set qvb1 up") || !Run("ip link set qva0 up") || !Run("ip link set qvb0 up") ||
      !Run("ip route add default dev qva0")) {
    std::_Exit(kNoVeth);
  }
  RegisterFoundationSchemas();
  platform::headless::HeadlessLoop loop;
  std::shared_ptr<CAnMgr> manager = CAnMgr::Obtain(loop);
  CAnIfMgr& interfaces = manager->IfMgr();
  const auto value = [&](std::string_view key) {
    return LParamList::GetIntOr(manager->Params().Root(), key, 0);
  };
  EXPECT_EQ(interfaces.BroadcastAddress(), kDefaultBroadcast);

  ManualHost host;
  CUdpMuxConfig mux;
  mux.udp_port = remote_test::FreeUdpPort();
  mux.rendezvous = "quorvane-test-artnet-veths-" + std::to_string(getpid());
  CArtNetPort port(nullptr, &host, mux);
  port.SetTransport(Mode::kProtocol);
  auto* transport = static_cast<CUdpMuxSock*>(port.Transport());
  ASSERT_NE(transport, nullptr);
  ASSERT_TRUE(testutil::WaitUntil([&] {
    host.Advance(1);
    return transport->Mux().IsConnected();
  }));
  CNetDmxClient* client = port.AddClient(nullptr, nullptr);
  port.BindClient(client, 1);
  ArtDmxCapture on_default("qva1");
  ArtDmxCapture on_second("qvb1");
  uint8_t level = 0;
  // One universe to the address the manager picks now: where it arrives.
  const auto send = [&](ArtDmxCapture& expected, ArtDmxCapture& other) {
    const uint32_t to = interfaces.BroadcastAddress();
    port.SetClientData(client, CNetAddr::IPv4(to, mux.udp_port), std::vector<uint8_t>{++level});
    std::vector<uint32_t> seen;
    testutil::WaitUntil([&] {
      host.Advance(CNetDmxMerge::kChangeSpacingMs);
      for (uint32_t address : expected.Take()) seen.push_back(address);
      return !seen.empty();
    });
    EXPECT_FALSE(seen.empty());
    for (uint32_t address : seen) EXPECT_EQ(address, to);
    EXPECT_TRUE(other.Take().empty());
  };

  send(on_default, on_second);
  const long bcaddr = value(CAnIfMgr::kBcAddrKey);
  interfaces.SetInterfaceName("qvb0");
  EXPECT_EQ(interfaces.BroadcastAddress(), kSecondBroadcast);
  EXPECT_EQ(value(CAnIfMgr::kBcAddrKey), 1 - bcaddr);
  on_default.Take();
  send(on_second, on_default);

  interfaces.SetInterfaceName("qvc0");  // no such interface yet: the default one
  EXPECT_EQ(interfaces.BroadcastAddress(), kDefaultBroadcast);
  EXPECT_EQ(value(CAnIfMgr::kBcAddrKey), bcaddr);
  on_second.Take();
  send(on_default, on_second);

  // It comes up: the kernel's notices move the address there. Each notice
  // flips the network entry, so it is counted at every change of the list
  // (an even number of notices would leave it as it was).
  struct NetCfgFlips {
    std::function<long()> read;
    long last = 0;
    int flips = 0;
    static void Seen(void* self, LRecChange& /*change*/) {
      auto* counter = static_cast<NetCfgFlips*>(self);
      const long now = counter->read();
      if (now != counter->last) ++counter->flips;
      counter->last = now;
    }
  } netcfg{[&] { return value(CAnIfMgr::kNetCfgKey); }};
  ASSERT_TRUE(Run("ip link add qvc0 type veth peer name qvc1") &&
              Run("ip addr add 10.80.0.1/24 brd + dev qvc0") && Run("ip link set qvc1 up") &&
              Run("ip link set qvc0 up"));
  // The notices are read on the loop's turns, below.
  netcfg.last = netcfg.read();
  manager->Params().AddListener(&netcfg, &NetCfgFlips::Seen);
  EXPECT_TRUE(testutil::WaitUntil([&] {
    loop.RunOnce(10);
    return interfaces.BroadcastAddress() == kLateBroadcast;
  }));
  manager->Params().RemoveListener(&netcfg, &NetCfgFlips::Seen);
  EXPECT_GT(netcfg.flips, 0);
  EXPECT_EQ(value(CAnIfMgr::kBcAddrKey), 1 - bcaddr);
  port.RemoveClient(client);
  port.SetTransport(Mode::kNone);
}

}  // namespace veths

TEST(AnIfMgrInterfaces, ArtDmxLeavesThroughTheChosenInterfaceAndFollowsItsChanges) {
  if (testutil::ChildRole() == veths::kRole) {
    veths::Scenario();
    return;
  }
  const pid_t child = testutil::StartChild("AnIfMgrInterfaces.*", veths::kRole, -1, true);
  ASSERT_GT(child, 0);
  const int code = testutil::WaitChild(child);
  if (code == testutil::kCannotIsolate) GTEST_SKIP() << "may not make a network namespace here";
  if (code == veths::kNoVeth) GTEST_SKIP() << "may not create a veth pair here";
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace an_if_mgr_test
