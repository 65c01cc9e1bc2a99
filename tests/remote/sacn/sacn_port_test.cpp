/*
 * Runs the sACN port on real loopback UDP sockets while a hand-moved host clock decides when it
 * sends and when a silent source expires. The sending tests bind a client to a universe, hand it
 * levels for a plain socket's address and read the packet that arrives. The receiving tests send
 * built packets to the port and advance the clock until the client's listener reports a merge. A
 * transport must be set before the port sends or hears anything. The group test instead runs in a
 * child process with its own network interfaces, where the holder chooses the interface and joins
 * groups.
 */
#include "remote/sacn/sacn_port.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/net/net_interfaces.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/rec_registry.h"
#include "platform/headless/headless_loop.h"
#include "tests/remote/net_port_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sacn_port_test {

namespace {

using engine_test::ManualHost;
using remote_test::Heard;
using remote_test::PlainUdp;
using Mode = CNetDmxMerge::Mode;

// A second address on the loopback network, so that two sockets on one machine count as two
// senders.
constexpr uint32_t kLoopback2 = INADDR_LOOPBACK + 1;  // 127.0.0.2

// Every packet has an all-zero CID and sequence 0, so tests tell sources apart by address alone.
// The size is 125 header bytes, one start code and the slots: three slots give 129 bytes.
std::vector<uint8_t> Packet(uint16_t universe, std::vector<uint8_t> slots, uint8_t priority = 100) {
  std::array<uint8_t, kE131MaxDatagramBytes> buffer{};
  const size_t length = BuildE131Data(buffer, SacnCid{}, priority, 0, universe, slots);
  return std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(length));
}

class SacnPort : public ::testing::Test {
 protected:
  SacnPort() : port(nullptr, &host, remote_test::FreeUdpPort()) {}

  // Runs the host until `done` or the patience runs out.
  bool RunUntil(const std::function<bool()>& done) {
    // Each poll spends 1 ms of host time, so waiting here also moves the clock towards the 2.5 s
    // source timeout.
    return testutil::WaitUntil([&] {
      host.Advance(1);
      return done();
    });
  }

  // The host is declared before the port because the port's constructor takes its address; it is
  // also destroyed after it.
  ManualHost host;
  CSacnPort port;
};

TEST_F(SacnPort, SendsTheTemplateWithItsCidNamePriorityAndUniverse) {
  port.SetTransport(Mode::kProtocol);
  ASSERT_EQ(port.GetTransportState(), CNetDmxMerge::TransportState::kReady);
  PlainUdp node;
  CNetDmxClient* client = port.AddClient(nullptr, nullptr);
  port.BindClient(client, 7);
  port.SetClientPriority(client, 120);
  // The data goes straight to the node's loopback address instead of the universe's multicast
  // group, so a plain socket can read it.
  port.SetClientData(client, CNetAddr::IPv4(INADDR_LOOPBACK, node.Port()), std::vector<uint8_t>{10, 20, 30});
  const std::vector<uint8_t> packet = node.Next([&] { host.Advance(1); });
  ASSERT_EQ(packet.size(), 129u);
  EXPECT_TRUE(ValidateE131(nullptr, packet));
  EXPECT_TRUE(std::equal(port.Cid().begin(), port.Cid().end(), packet.begin() + 22));
  // The name field is padded with zeros, so the string ends at the first one.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.data()) + 44), "Quorvane");
  EXPECT_EQ(packet[108], 120);  // the merged priority
  EXPECT_EQ(packet[113] << 8 | packet[114], 7);
  EXPECT_EQ(packet[125], 0);
  EXPECT_EQ(packet[128], 30);
  port.RemoveClient(client);
}

TEST_F(SacnPort, SequenceCountsAcrossTheWrap) {
  port.SetTransport(Mode::kProtocol);
  PlainUdp node;
  CNetDmxClient* client = port.AddClient(nullptr, nullptr);
  port.BindClient(client, 1);
  {
    LHostLock lock(host);
    // Starting at 255 puts the wrap of the 8-bit counter on the second packet. The host lock is
    // held while the port's own universe is changed.
    port.Universes()[0]->Sequence() = 255;
  }
  std::vector<uint8_t> sequence;
  for (uint8_t level = 1; level <= 3; ++level) {
    port.SetClientData(client, CNetAddr::IPv4(INADDR_LOOPBACK, node.Port()), std::vector<uint8_t>{level});
    const std::vector<uint8_t> packet = node.Next([&] { host.Advance(1); });
    ASSERT_EQ(packet.size(), 127u);
    EXPECT_EQ(packet[126], level);
    sequence.push_back(packet[111]);
    host.Advance(30);
  }
  // The stored number goes out first and is advanced afterwards: 255 is sent, then 0 and 1.
  EXPECT_EQ(sequence, (std::vector<uint8_t>{255, 0, 1}));
}

TEST(SacnCid, IsAFreshVersionFourUuidEachStart) {
  const SacnCid first = MakeSacnCid();
  const SacnCid second = MakeSacnCid();
  EXPECT_NE(first, second);
  for (const SacnCid& cid : {first, second}) {
    // The high nibble of byte 6 is the UUID version, and the top two bits of byte 8 must be binary
    // 10, the standard variant.
    EXPECT_EQ(cid[6] >> 4, 4);
    EXPECT_EQ(cid[8] & 0xC0, 0x80);
  }
}

TEST_F(SacnPort, TakesValidDataAndDropsTheRestSilently) {
  port.SetTransport(Mode::kProtocol);
  Heard heard;
  CNetDmxClient* client = port.AddClient(&heard, &Heard::Call);
  port.BindClient(client, 1);
  PlainUdp desk;
  // Each of these is dropped: the next valid packet is the first heard.
  std::vector<uint8_t> wrong_id = Packet(1, {99});
  // Byte 7 is the dash of "ASC-", the part of the identifier that is checked.
  wrong_id[7] = 'X';
  std::vector<uint8_t> per_slot_priority = Packet(1, {99});
  per_slot_priority[125] = 0xDD;
  std::vector<uint8_t> lying_count = Packet(1, {99});
  // A count of 3 promises 125 + 3 = 128 bytes, but one slot makes a datagram of only 127.
  lying_count[124] = 3;
  // The last packet is well formed but belongs to universe 2, to which no client is bound.
  for (const auto& bad : {wrong_id, per_slot_priority, lying_count, Packet(2, {99})}) {
    ASSERT_TRUE(desk.SendTo(INADDR_LOOPBACK, port.UdpPort(), bad));
  }
  std::vector<uint8_t> preview = Packet(1, {10, 20, 30});
  preview[112] = 0x80;  // preview data is taken like any other
  ASSERT_TRUE(desk.SendTo(INADDR_LOOPBACK, port.UdpPort(), preview));
  ASSERT_TRUE(RunUntil([&] { return heard.merged_events > 0; }));
  // The dropped packets were sent first, so one event with no level of 99 shows that none of them
  // reached the merge.
  EXPECT_EQ(heard.merged_events, 1);
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{10, 20, 30}));
  port.RemoveClient(client);
}

TEST_F(SacnPort, TwoSourcesMergePerSlotAndASilentOneLetsGoAfterTwoAndAHalfSeconds) {
  port.SetTransport(Mode::kProtocol);
  Heard heard;
  CNetDmxClient* client = port.AddClient(&heard, &Heard::Call);
  port.BindClient(client, 3);
  PlainUdp first(INADDR_LOOPBACK), second(kLoopback2);
  // Priorities are not looked at: the higher level of each slot wins.
  ASSERT_TRUE(first.SendTo(INADDR_LOOPBACK, port.UdpPort(), Packet(3, {200, 0, 50}, 120)));
  ASSERT_TRUE(RunUntil([&] { return heard.senders == 1; }));
  ASSERT_TRUE(second.SendTo(INADDR_LOOPBACK, port.UdpPort(), Packet(3, {100, 60, 0}, 100)));
  ASSERT_TRUE(RunUntil([&] { return heard.senders == 2; }));
  // Slot by slot: max(200, 100), max(0, 60), max(50, 0). The 60 comes from the source with the
  // lower priority.
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{200, 60, 50}));

  // The first falls silent; just before 2.5 s it still counts.
  host.Advance(2400);
  // The new level 61 marks this packet's arrival and renews the second source. The 2400 ms leave
  // less than 100 ms for the polls before the first one expires.
  ASSERT_TRUE(second.SendTo(INADDR_LOOPBACK, port.UdpPort(), Packet(3, {100, 61, 0})));
  ASSERT_TRUE(RunUntil([&] { return heard.merged.size() == 3 && heard.merged[1] == 61; }));
  EXPECT_EQ(heard.merged[0], 200);
  // The first source has now been silent for at least 2600 ms, the second for little more than
  // 200.
  host.Advance(200);
  ASSERT_TRUE(second.SendTo(INADDR_LOOPBACK, port.UdpPort(), Packet(3, {100, 62, 0})));
  ASSERT_TRUE(RunUntil([&] { return heard.merged.size() == 3 && heard.merged[1] == 62; }));
  EXPECT_EQ(heard.senders, 1u);
  // The 200 and the 50 vanish with their source, so the merge is rebuilt from what the second one
  // sends.
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{100, 62, 0}));
  port.RemoveClient(client);
}

TEST_F(SacnPort, WithoutUsersNothingIsBound) {
  // No holder has been constructed in this test, so there is no instance; building the bare port
  // does not register one.
  CSacnPortHolder* none = CSacnPortHolder::Instance();
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(port.GetMode(), Mode::kNone);
  EXPECT_EQ(port.Transport(), nullptr);
}

TEST(SacnInterface, ChoiceFollowsTheDisplayNameThenTheDefault) {
  auto entry = [](const char* name, uint32_t index, uint32_t address, uint32_t flags) {
    SIfAddr e;
    e.name = name;
    e.index = index;
    e.flags = flags;
    e.has_ipv4 = address != 0;
    e.address = address;
    return e;
  };
  // An interface needs both flags to be chosen. That rules out eth2, which is up but not running,
  // while eth3 is ruled out for having no IPv4 address.
  constexpr uint32_t kUp = IFF_UP | IFF_RUNNING;
  const std::vector<SIfAddr> machine = {entry("eth0", 2, 0x02000001, kUp),
                                        entry("eth1", 3, 0x0A000001, kUp),
                                        entry("eth2", 4, 0x0A010001, IFF_UP),
                                        entry("eth3", 5, 0, kUp)};
  struct Case {
    const char* name;
    uint32_t primary;
    uint32_t index, address;
  };
  // Columns are the wanted name, the default interface's index, then the expected index and
  // address. Unknown or unusable names fall back to the default; with default 0 as well, nothing
  // is chosen and both results are 0.
  const Case cases[] = {
      {"", 2, 2, 0x02000001},     {"eth1", 2, 3, 0x0A000001}, {"eth9", 2, 2, 0x02000001},
      {"eth2", 2, 2, 0x02000001}, {"eth3", 2, 2, 0x02000001}, {"eth9", 0, 0, 0},
  };
  for (const Case& c : cases) {
    LIfAddrs addrs(machine);
    const SSacnInterface chosen = ChooseSacnInterface(addrs, c.primary, c.name);
    EXPECT_EQ(chosen.index, c.index) << c.name;
    EXPECT_EQ(chosen.address, c.address) << c.name;
  }
}

// --- Group membership on real interfaces, in a namespace of the test's own.

namespace groups {

// Exit code by which the child tells its parent to skip the test instead of failing it.
constexpr int kNoVeth = 76;
constexpr char kRole[] = "sacn-groups";

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether `ip maddr` lists the group on the interface.
bool Joined(const char* interface, const char* group) {
  const std::string command = std::string("ip maddr show dev ") + interface;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  pclose(pipe);
  return text.find(std::string(" ") + group + "\n") != std::string::npos;
}

// Two veth pairs, the first with the default route; the holder follows the
// "annetifname" setting from one to the other and back to the default.
void Scenario() {
  // The chain stops at the first command that fails. Both ends of a pair must be up before it
  // counts as running, and qvs0 must be up before it can take the default route.
  if (!Run("ip link add qvs0 type veth peer name qvs1") || !Run("ip link add qvt0 type veth peer name qvt1") ||
      !Run("ip addr add 10.78.0.1/24 dev qvs0") || !Run("ip addr add 10.79.0.1/24 dev qvt0") ||
      !Run("ip link set qvs1 up") || !Run("ip link set qvt1 up") || !Run("ip link set qvs0 up") ||
      !Run("ip link set qvt0 up") || !Run("ip route add default dev qvs0")) {
    std::_Exit(kNoVeth);
  }
  RegisterFoundationSchemas();
  ManualHost host;
  platform::headless::HeadlessLoop loop;
  CAppSettings settings;
  // Set before the holder exists, so the first join already goes to the interface that is not the
  // default.
  settings.SetString("annetifname", "qvt0");
  CSacnPortHolder holder(nullptr, &host, &settings, loop, remote_test::FreeUdpPort());
  EXPECT_EQ(CSacnPortHolder::Instance(), &holder);
  // Mode 0 until a user comes: nothing joined anywhere.
  CNetDmxClient* client = holder.AddClient(nullptr, nullptr);
  holder.BindClient(client, 1);
  EXPECT_FALSE(Joined("qvt0", "239.255.0.1"));
  // Holding the receive mode joins the group of the universe that was bound earlier.
  holder.RcvMode().Hold();
  EXPECT_TRUE(Joined("qvt0", "239.255.0.1"));
  EXPECT_FALSE(Joined("qvs0", "239.255.0.1"));
  // A universe bound while the mode is held is joined at once. 63999 is 0xF9FF, hence 249.255 at
  // the end of the group.
  holder.BindClient(holder.AddClient(nullptr, nullptr), 63999);
  EXPECT_TRUE(Joined("qvt0", "239.255.249.255"));

  // The setting changes: every group moves.
  settings.SetString("annetifname", "qvs0");
  EXPECT_TRUE(Joined("qvs0", "239.255.0.1"));
  EXPECT_TRUE(Joined("qvs0", "239.255.249.255"));
  EXPECT_FALSE(Joined("qvt0", "239.255.0.1"));

  // A name no interface has: the default interface carries them.
  settings.SetString("annetifname", "qvt0");
  // The step back to qvt0 comes first, so falling back to qvs0 is a real move and not a leftover
  // from the previous setting.
  settings.SetString("annetifname", "nothing9");
  EXPECT_TRUE(Joined("qvs0", "239.255.0.1"));
  EXPECT_FALSE(Joined("qvt0", "239.255.0.1"));

  // The last client goes: its group is left.
  holder.UnbindClient(client);
  // Only universe 1 lost its client; the second client still keeps its own group joined.
  EXPECT_FALSE(Joined("qvs0", "239.255.0.1"));
  EXPECT_TRUE(Joined("qvs0", "239.255.249.255"));
  holder.RcvMode().Release();
}

}  // namespace groups

// This test runs twice: the parent starts the same program filtered to this test, and the child,
// recognised by its role, plays the scenario and returns.
TEST(SacnPortGroups, JoinedOnTheChosenInterfaceAndMovedWhenTheSettingChanges) {
  if (testutil::ChildRole() == groups::kRole) {
    groups::Scenario();
    return;
  }
  const pid_t child = testutil::StartChild("SacnPortGroups.*", groups::kRole, -1, true);
  ASSERT_GT(child, 0);
  const int code = testutil::WaitChild(child);
  if (code == testutil::kCannotIsolate) GTEST_SKIP() << "may not make a network namespace here";
  if (code == groups::kNoVeth) GTEST_SKIP() << "may not create a veth pair here";
  // A failed expectation in the child makes its exit code nonzero, which is how it reaches the
  // parent.
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace sacn_port_test
