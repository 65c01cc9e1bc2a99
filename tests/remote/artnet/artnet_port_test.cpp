/*
 * Drives a CArtNetPort over loopback UDP with a hand-moved clock, checking the datagram it sends,
 * which ones it accepts, how two senders merge and expire, and when its mode changes. The fixture
 * tests call Connect first, then add a client, bind it to a universe and remove it before they
 * end. Datagrams from plain sockets go to the multiplexer's port, and the merged result comes back
 * through the Heard callback.
 */
#include "remote/artnet/artnet_port.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "remote/artnet/art_dmx.h"
#include "tests/remote/net_port_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace artnet_port_test {

namespace {

using engine_test::ManualHost;
using remote_test::Heard;
using remote_test::PlainUdp;
using Mode = CNetDmxMerge::Mode;

constexpr uint32_t kLoopback2 = INADDR_LOOPBACK + 1;

// The datagram is 530 bytes long even for three slots; its Length field says how many count, so
// {200, 0} is received as two slots.
std::vector<uint8_t> Packet(uint16_t universe, const std::vector<uint8_t>& slots) {
  ArtDmxDatagram packet;
  BuildArtDmx(packet, universe, slots);
  return std::vector<uint8_t>(packet.begin(), packet.end());
}

// The process id in the rendezvous name keeps test processes that run side by side from sharing
// one.
CUdpMuxConfig TestMux() {
  CUdpMuxConfig config;
  config.udp_port = remote_test::FreeUdpPort();
  config.rendezvous = "quorvane-test-artnet-" + std::to_string(getpid());
  return config;
}

class ArtNetPort : public ::testing::Test {
 protected:
  ArtNetPort() : mux(TestMux()), port(nullptr, &host, mux) {}
  ~ArtNetPort() override { port.SetTransport(Mode::kNone); }

  // Each poll moves the clock by 1 ms before it tests, so the time spent depends on the number of
  // polls; checks near a time limit need room for that.
  bool RunUntil(const std::function<bool()>& done) {
    return testutil::WaitUntil([&] {
      host.Advance(1);
      return done();
    });
  }
  // Mode 2 with the multiplexer connected.
  void Connect() {
    port.SetTransport(Mode::kProtocol);
    auto* transport = static_cast<CUdpMuxSock*>(port.Transport());
    ASSERT_NE(transport, nullptr);
    ASSERT_TRUE(RunUntil([&] { return transport->Mux().IsConnected(); }));
  }

  // The order matters: port is built from host and mux, so both must be declared before it and
  // outlive it.
  ManualHost host;
  const CUdpMuxConfig mux;
  CArtNetPort port;
};

TEST_F(ArtNetPort, SendsA530ByteArtDmxFromTheArtNetPort) {
  Connect();
  EXPECT_EQ(CArtNetPort::Instance(), &port);
  PlainUdp node;
  CNetDmxClient* client = port.AddClient(nullptr, nullptr);
  port.BindClient(client, 0x7FFF);
  port.SetClientData(client, CNetAddr::IPv4(INADDR_LOOPBACK, node.Port()), std::vector<uint8_t>{255, 1, 2});
  const std::vector<uint8_t> packet = node.Next([&] { host.Advance(1); });
  // 18 header bytes and all 512 slots, though only three were set.
  ASSERT_EQ(packet.size(), 530u);
  EXPECT_EQ(packet, Packet(0x7FFF, {255, 1, 2}));
  port.RemoveClient(client);
}

TEST_F(ArtNetPort, TakesArtDmxOnlyAndAnswersNoPoll) {
  Connect();
  constexpr uint16_t kNet1Universe2 = 0x0102;  // the Net byte counts too
  Heard heard;
  CNetDmxClient* client = port.AddClient(&heard, &Heard::Call);
  port.BindClient(client, kNet1Universe2);
  PlainUdp desk;
  std::vector<uint8_t> poll = Packet(kNet1Universe2, {99, 99});
  // The opcode is stored low byte first: 00 20 reads as 0x2000.
  poll[8] = 0x00;
  poll[9] = 0x20;  // OpPoll
  std::vector<uint8_t> short_length = Packet(kNet1Universe2, {99});
  short_length[17] = 1;  // Length 1
  ASSERT_TRUE(desk.SendTo(INADDR_LOOPBACK, mux.udp_port, poll));
  ASSERT_TRUE(desk.SendTo(INADDR_LOOPBACK, mux.udp_port, short_length));
  // olad sends even lengths cut to the slots it has.
  std::vector<uint8_t> olad = Packet(kNet1Universe2, {10, 20, 30});
  olad.resize(18 + 4);
  ASSERT_TRUE(desk.SendTo(INADDR_LOOPBACK, mux.udp_port, olad));
  ASSERT_TRUE(RunUntil([&] { return heard.merged_events > 0; }));
  // The poll and the short packet left the same socket earlier, so a single event with these
  // levels shows that both were dropped.
  EXPECT_EQ(heard.merged_events, 1);
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{10, 20, 30, 0}));
  host.Advance(50);
  EXPECT_FALSE(desk.HasDatagram());  // no ArtPollReply
  port.RemoveClient(client);
}

TEST_F(ArtNetPort, ASilentSenderLetsGoAfterTenSeconds) {
  Connect();
  Heard heard;
  CNetDmxClient* client = port.AddClient(&heard, &Heard::Call);
  port.BindClient(client, 1);
  PlainUdp first(INADDR_LOOPBACK), second(kLoopback2);
  ASSERT_TRUE(first.SendTo(INADDR_LOOPBACK, mux.udp_port, Packet(1, {200, 0})));
  ASSERT_TRUE(RunUntil([&] { return heard.senders == 1; }));
  ASSERT_TRUE(second.SendTo(INADDR_LOOPBACK, mux.udp_port, Packet(1, {100, 60})));
  ASSERT_TRUE(RunUntil([&] { return heard.senders == 2; }));
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{200, 60}));
  // The first sender, silent for about 9 s, still counts: slot 0 stays at max(200, 100) = 200.
  host.Advance(9000);
  ASSERT_TRUE(second.SendTo(INADDR_LOOPBACK, mux.udp_port, Packet(1, {100, 61})));
  ASSERT_TRUE(RunUntil([&] { return heard.merged.size() == 2 && heard.merged[1] == 61; }));
  EXPECT_EQ(heard.merged[0], 200);
  // 9000 + 1100 ms takes the first sender past its ten seconds, while the second was heard only
  // 1.1 s ago and stays.
  host.Advance(1100);
  ASSERT_TRUE(second.SendTo(INADDR_LOOPBACK, mux.udp_port, Packet(1, {100, 62})));
  ASSERT_TRUE(RunUntil([&] { return heard.merged.size() == 2 && heard.merged[1] == 62; }));
  EXPECT_EQ(heard.merged, (std::vector<uint8_t>{100, 62}));
  EXPECT_EQ(heard.senders, 1u);
  port.RemoveClient(client);
}

TEST(ArtNetRcvMode, ModeZeroUntilAModuleUsesThePort) {
  ManualHost host;
  CArtNetPort port(nullptr, &host, TestMux());
  CNetRcvMode mode(&port, &g_artnet_rcv_mode);
  EXPECT_EQ(g_artnet_rcv_mode, &mode);
  EXPECT_EQ(port.GetMode(), Mode::kNone);
  mode.AddUser();
  EXPECT_EQ(port.GetMode(), Mode::kProtocol);
  mode.RemoveUser();
  EXPECT_EQ(port.GetMode(), Mode::kNone);
  // The mode object is local, so the global must not go on pointing at it after the test.
  g_artnet_rcv_mode = nullptr;
}

}  // namespace

}  // namespace artnet_port_test
