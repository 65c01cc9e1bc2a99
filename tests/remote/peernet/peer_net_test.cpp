#include "remote/peernet/peer_net.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/remote/peernet/peer_net_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace peer_net_test {

namespace {

using namespace peer_test;
using State = CPlomNetPeer::State;
using Bytes = std::vector<uint8_t>;

struct PeerNet : ::testing::Test {
  engine_test::ManualHost host;
  FakeNet net{host};

  void Run(uint32_t ms = 1) { peer_test::Run(host, net, ms); }
  // The types of the packets sent from `from` to `to` since `since` (an
  // index into the wire).
  std::vector<uint8_t> Types(const Node& from, const Node& to, size_t since = 0) {
    std::vector<uint8_t> types;
    for (size_t i = since; i < net.wire.size(); ++i) {
      if (net.wire[i].from.Equals(from.Address()) && net.wire[i].to.Equals(to.Address())) {
        types.push_back(net.wire[i].bytes[0]);
      }
    }
    return types;
  }
  // Ticks at which packets of `type` left `from`.
  std::vector<uint32_t> Ticks(const Node& from, uint8_t type) {
    std::vector<uint32_t> ticks;
    for (const Datagram& d : net.wire) {
      if (d.from.Equals(from.Address()) && d.bytes[0] == type) ticks.push_back(d.tick);
    }
    return ticks;
  }
  void Connect(Node& a, Node& b, const char* password) {
    a.peer->Connect(b.Address(), password);
    Run(5);
  }
};

TEST_F(PeerNet, ConnectsAndFramesFlowBothWays) {
  Node a(net, host, kAddrA), b(net, host, kAddrB);
  b.peer->SetOwnPassword("pw");
  Connect(a, b, "pw");
  ASSERT_EQ(a.State(), State::kConnected);
  ASSERT_EQ(b.State(), State::kConnected);
  EXPECT_EQ(b.window.requests, 1);
  EXPECT_EQ(a.window.states, (std::vector<State>{State::kConnecting, State::kConnected}));
  EXPECT_EQ(Types(a, b), (Bytes{4}));
  EXPECT_EQ(Types(b, a), (Bytes{6}));

  const Bytes frame = {0x00, 0xff, 0x10};
  a.peer->SendDmx(frame);
  Run();
  a.peer->SendDmx(frame);  // unchanged: 3 bytes
  Run();
  b.peer->SendDmx(Bytes{0x00, 0x01});
  Run();
  EXPECT_EQ(Types(a, b), (Bytes{4, 12, 13}));
  ASSERT_EQ(b.window.frames.size(), 2u);
  EXPECT_EQ(b.window.frames[0], frame);
  EXPECT_EQ(b.window.frames[1], frame);  // type 13 repeats the last frame
  ASSERT_EQ(a.window.frames.size(), 1u);
  EXPECT_EQ(a.window.frames[0], (Bytes{0x00, 0x01}));
}

TEST_F(PeerNet, SchedulerSendsFullFramesKeepAlivesAndRetries) {
  Node a(net, host, kAddrA), b(net, host, kAddrB);
  Connect(a, b, "");
  ASSERT_EQ(a.State(), State::kConnected);
  const size_t start = net.wire.size();
  const uint32_t t0 = host.Now();
  // An unchanged frame every 25 ms for 3 s: 13s, with a full 12 each second.
  for (int i = 0; i < 120; ++i) {
    a.peer->SendDmx(Bytes{0x00, 0x42});
    Run(25);
  }
  std::vector<uint32_t> full;
  for (size_t i = start; i < net.wire.size(); ++i) {
    const Datagram& d = net.wire[i];
    if (!d.from.Equals(a.Address())) continue;
    EXPECT_TRUE(d.bytes[0] == 12 || d.bytes[0] == 13) << int(d.bytes[0]);
    if (d.bytes[0] == 13) {
      EXPECT_EQ(d.bytes.size(), 3u);
    }
    if (d.bytes[0] == 12) full.push_back(d.tick - t0);
  }
  ASSERT_GE(full.size(), 3u);
  for (size_t i = 1; i < full.size(); ++i) EXPECT_LE(full[i] - full[i - 1], 1025u);

  // Nothing to send: a keep-alive 2000 ms after the last packet.
  const uint32_t last = net.wire.back().tick;
  Run(1999 - (host.Now() - last));
  EXPECT_TRUE(Ticks(a, 14).empty());
  Run(2);
  ASSERT_EQ(Ticks(a, 14).size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(Ticks(a, 14)[0] - last), 2000);

  // The peer goes away: silence gives "no answer", then a request every 3 s.
  net.drop_all = true;
  Run(9000);
  EXPECT_EQ(a.State(), State::kNoAnswer);
  const std::vector<uint32_t> retries = Ticks(a, 4);
  ASSERT_GE(retries.size(), 2u);
  EXPECT_EQ(retries[retries.size() - 1] - retries[retries.size() - 2], 3000u);
  // The side that was asked forgets the connection.
  EXPECT_EQ(b.State(), State::kIdle);
  net.drop_all = false;
  Run(3001);
  EXPECT_EQ(a.State(), State::kConnected);
  EXPECT_EQ(b.State(), State::kConnected);
}

TEST_F(PeerNet, WrongPasswordIsRefusedAfterTwoSecondsOneAtATime) {
  Node a(net, host, kAddrA), b(net, host, kAddrB), c(net, host, kAddrC);
  b.peer->SetOwnPassword("pw");
  a.peer->Connect(b.Address(), "wrong");
  c.peer->Connect(b.Address(), "also wrong");
  Run(1998);
  EXPECT_EQ(a.State(), State::kConnecting);
  EXPECT_TRUE(Types(b, a).empty());
  Run(3);
  EXPECT_EQ(a.State(), State::kRefused);
  EXPECT_EQ(Types(b, a), (Bytes{2}));
  // The second wrong request came while the first waited: no answer at all.
  EXPECT_TRUE(Types(b, c).empty());
  EXPECT_EQ(c.State(), State::kConnecting);
  EXPECT_EQ(b.window.requests, 0);
  // A keeps asking every 3 s and is refused each time.
  Run(3000 + 2000);
  EXPECT_EQ(a.State(), State::kRefused);
  EXPECT_GE(Types(a, b).size(), 2u);
}

TEST_F(PeerNet, TruncatedRequestIsRefusedNotComparedWithAnEarlierOne) {
  Node b(net, host, kAddrB);
  b.peer->SetOwnPassword("pw");
  b.window.accept = false;  // the first request waits for the user
  const CNetAddr tester = CNetAddr::IPv4(kAddrC, 40000);
  std::array<uint8_t, kPeerPacketBytes> packet{};
  const size_t valid = PeerBuildRequest(1, 9, PeerKeyOf(""), "pw", 1, PeerKeyOf("pw"), packet);
  net.Inject(tester, b.Address(), Bytes(packet.begin(), packet.begin() + valid));
  Run();
  ASSERT_EQ(b.window.requests, 1);
  // The same request cut before the password's terminator, from elsewhere:
  // the terminator still sits in the receive buffer from the first one.
  const CNetAddr other = CNetAddr::IPv4(kAddrA, 40000);
  net.Inject(other, b.Address(), Bytes(packet.begin(), packet.begin() + 9));
  Run(2001);
  EXPECT_EQ(b.window.requests, 1);
  size_t refusals = 0;
  for (const Datagram& d : net.wire) refusals += d.to.Equals(other) && d.bytes[0] == 2;
  EXPECT_EQ(refusals, 1u);
}

TEST_F(PeerNet, ThirdPeerGetsBusyAndKeepsAsking) {
  Node a(net, host, kAddrA), b(net, host, kAddrB), c(net, host, kAddrC);
  Connect(a, b, "");
  c.peer->Connect(b.Address(), "");
  Run(5);
  EXPECT_EQ(c.State(), State::kBusy);
  EXPECT_EQ(Types(b, c), (Bytes{7}));
  Run(6000);
  EXPECT_EQ(c.State(), State::kBusy);
  const std::vector<uint32_t> asks = Ticks(c, 4);
  ASSERT_EQ(asks.size(), 3u);
  EXPECT_EQ(asks[1] - asks[0], 3000u);
  EXPECT_EQ(asks[2] - asks[1], 3000u);
  EXPECT_EQ(a.State(), State::kConnected);

  // A leaves; the next request of C is taken.
  a.peer->Disconnect();
  Run(3001);
  EXPECT_EQ(c.State(), State::kConnected);
}

TEST_F(PeerNet, RepeatedRequestOfTheSameSessionIsAcceptedAgain) {
  Node b(net, host, kAddrB);
  const CNetAddr tester = CNetAddr::IPv4(kAddrC, 40000);
  std::array<uint8_t, kPeerPacketBytes> packet{};
  const size_t length = PeerBuildRequest(1, 9, PeerKeyOf(""), "", 1, PeerKeyOf(""), packet);
  const Bytes request(packet.begin(), packet.begin() + length);
  net.Inject(tester, b.Address(), request);
  Run(2);
  net.Inject(tester, b.Address(), request);
  Run(2);
  std::vector<uint8_t> answers;
  for (const Datagram& d : net.wire) {
    if (d.to.Equals(tester)) answers.push_back(d.bytes[0]);
  }
  EXPECT_EQ(answers, (Bytes{6, 6}));
  EXPECT_EQ(b.window.requests, 1);
  // Both accepts carry the requester's session, readable with its key.
  Bytes first = net.wire[0].bytes;
  PeerScrambler(PeerKeyOf("")).Unscramble(std::span(first).subspan(1));
  EXPECT_EQ(first[2], 9);
}

TEST_F(PeerNet, ConnectingToItselfIsBusy) {
  Node a(net, host, kAddrA);
  a.peer->Connect(CNetAddr::IPv4(0x7F000001, 51200), "");
  Run(5);
  EXPECT_EQ(a.State(), State::kBusy);
  EXPECT_EQ(a.window.requests, 0);
  // Another instance on this machine, on another port, connects.
  Node other(net, host, kAddrA, 51201);
  a.peer->Connect(CNetAddr::IPv4(0x7F000001, 51201), "");
  Run(5);
  EXPECT_EQ(a.State(), State::kConnected);
}

TEST_F(PeerNet, DisconnectNoticeShowsDisconnectedAndTheAskerReturns) {
  Node a(net, host, kAddrA), b(net, host, kAddrB);
  Connect(a, b, "");
  b.peer->Disconnect();
  Run(2);
  EXPECT_EQ(Types(b, a).back(), 5);
  EXPECT_EQ(a.State(), State::kDisconnected);
  EXPECT_EQ(b.State(), State::kIdle);
  // A still wants the connection and asks again after 3 s.
  Run(3000);
  EXPECT_EQ(a.State(), State::kConnected);

  // A's own Disconnect: goodbye, and no more asking.
  a.peer->Disconnect();
  Run(2);
  EXPECT_EQ(a.State(), State::kIdle);
  EXPECT_EQ(b.State(), State::kIdle);
  const size_t sent = net.wire.size();
  Run(7000);
  EXPECT_EQ(net.wire.size(), sent);
}

TEST_F(PeerNet, CorruptFramesAndForeignPacketsAreIgnored) {
  Node a(net, host, kAddrA), b(net, host, kAddrB);
  Connect(a, b, "");
  a.peer->SendDmx(Bytes{0x00, 0x07});
  Run();
  ASSERT_EQ(b.window.frames.size(), 1u);
  // Only the header bytes are scrambled: rewrite the code of the last 12.
  Bytes data;
  for (const Datagram& d : net.wire) {
    if (d.bytes[0] == 12) data = d.bytes;
  }
  data.resize(3);
  data.insert(data.end(), {0x05, 0x01, 0x02});  // a literal of 5 with 2 bytes
  net.Inject(a.Address(), b.Address(), data);
  // The same valid packet from another address, and runts.
  Bytes foreign = data;
  foreign.resize(3);
  foreign.push_back(0x00);
  net.Inject(CNetAddr::IPv4(kAddrC, 51200), b.Address(), foreign);
  net.Inject(a.Address(), b.Address(), Bytes{12, 0});
  net.Inject(a.Address(), b.Address(), Bytes{15, 0, 0, 0});
  net.Inject(a.Address(), b.Address(), Bytes{0, 0, 0});
  Run(2);
  EXPECT_EQ(b.window.frames.size(), 1u);
  EXPECT_EQ(b.State(), State::kConnected);
}

TEST_F(PeerNet, RetiredPeerSaysGoodbyeThenCloses) {
  Node a(net, host, kAddrA), b(net, host, kAddrB);
  Connect(a, b, "");
  CPlomNetPeer::Retire(std::move(b.peer));
  Run(2);
  EXPECT_EQ(Types(b, a).back(), 5);
  EXPECT_EQ(a.State(), State::kDisconnected);
  Run(300);  // the retired peer is gone: its port no longer answers
  EXPECT_FALSE(net.PortTaken(kAddrB, 51200));
}

}  // namespace

}  // namespace peer_net_test
