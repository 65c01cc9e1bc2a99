// The OSC sender: one message per datagram in the order queued, one in
// flight at a time, a bounded queue that drops the oldest waiting datagram,
// nothing sent while closed; and a real port that reaches a peer.
#include "remote/osc/osc_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/threads/run_loop_thread.h"
#include "tests/support/manual_host.h"
#include "tests/support/osc_support.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace osc_sender_test {

namespace {

using osc_test::FakePort;

struct OscSender : ::testing::Test {
  engine_test::ManualHost host;
  osc_test::FakeSender fake{host};
  osc_test::FakePort* const port = fake.port;
  COSCSender_UDP* const sender = fake.sender.get();
  void SendInt(int32_t value) {
    const COscArg arg = COscArg::Int(value);
    sender->Send(CNetAddr::IPv4(0x7F000001, 9001), "/n", std::span<const COscArg>(&arg, 1), false);
  }
  static int32_t ValueOf(const std::vector<uint8_t>& datagram) {
    EXPECT_EQ(datagram.size(), 12u);
    return static_cast<int32_t>(datagram[8] << 24 | datagram[9] << 16 | datagram[10] << 8 | datagram[11]);
  }
};

TEST_F(OscSender, NothingGoesOutWhileClosed) {
  SendInt(1);
  EXPECT_EQ(sender->QueuedForTesting(), 0u);
  EXPECT_TRUE(port->sent.empty());
  EXPECT_EQ(sender->Open(), 0);
  EXPECT_TRUE(port->receiving);  // what arrives is read and thrown away
  SendInt(2);
  ASSERT_EQ(port->sent.size(), 1u);
  EXPECT_EQ(ValueOf(port->sent[0]), 2);
  EXPECT_TRUE(port->last_destination.Equals(CNetAddr::IPv4(0x7F000001, 9001)));
}

TEST_F(OscSender, OneDatagramIsInFlightAndTheRestFollowInOrder) {
  ASSERT_EQ(sender->Open(), 0);
  for (int k = 1; k <= 5; ++k) SendInt(k);
  EXPECT_EQ(port->sent.size(), 1u);
  while (port->pending) port->Complete();
  ASSERT_EQ(port->sent.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(ValueOf(port->sent[static_cast<size_t>(k)]), k + 1);
  EXPECT_EQ(sender->QueuedForTesting(), 0u);
}

TEST_F(OscSender, AFullQueueDropsTheOldestWaitingDatagram) {
  ASSERT_EQ(sender->Open(), 0);
  port->ready = false;  // never ready: everything waits
  for (int k = 1; k <= 10000; ++k) SendInt(k);
  EXPECT_EQ(sender->QueuedForTesting(), COSCSender_UDP::kMaxQueued);
  EXPECT_TRUE(port->sent.empty());
  port->ready = true;
  LMessage(CUDPPort_Sent, port, sender).Send();  // the port's first readiness
  while (port->pending) port->Complete();
  ASSERT_EQ(port->sent.size(), COSCSender_UDP::kMaxQueued);
  for (size_t k = 0; k < port->sent.size(); ++k)
    EXPECT_EQ(ValueOf(port->sent[k]), static_cast<int32_t>(10000 - COSCSender_UDP::kMaxQueued + 1 + k));

  // While one is in flight, it stays: the oldest of those waiting goes.
  SendInt(1);
  for (int k = 2; k <= 100; ++k) SendInt(k);
  EXPECT_EQ(sender->QueuedForTesting(), COSCSender_UDP::kMaxQueued);
  port->sent.clear();
  while (port->pending) port->Complete();
  ASSERT_EQ(port->sent.size(), COSCSender_UDP::kMaxQueued - 1);
  EXPECT_EQ(ValueOf(port->sent.front()), 100 - static_cast<int>(COSCSender_UDP::kMaxQueued) + 2);
  EXPECT_EQ(ValueOf(port->sent.back()), 100);
}

TEST(OscSenderPort, MessagesReachAPeerOnLoopback) {
  LRunLoopThread worker;
  COSCSender_UDP sender(nullptr, &worker);
  ASSERT_EQ(sender.Open(), 0);
  CUdpRecvSock peer(nullptr, nullptr);
  ASSERT_EQ(peer.Open(0, CNetAddr::Family::kIPv4, CUdpRecvSock::kNoScope, CUdpRecvSock::PortSharing::kExclusive), 0);
  const uint8_t frame[] = {0, 255};
  const COscArg arg = COscArg::Blob(frame);
  for (int k = 0; k < 3; ++k)
    sender.Send(CNetAddr::IPv4(0x7F000001, peer.BoundPort()), "/dmx", std::span<const COscArg>(&arg, 1), false);
  std::vector<std::vector<uint8_t>> got;
  ASSERT_TRUE(testutil::WaitUntil([&] {
    uint8_t buffer[64];
    CNetAddr source;
    const int n = peer.RecvFrom(&source, buffer);
    if (n > 0) got.emplace_back(buffer, buffer + n);
    return got.size() == 3;
  }));
  const std::vector<uint8_t> expected = {'/', 'd', 'm', 'x', 0, 0, 0, 0, ',', 'b', 0, 0, 0, 0, 0, 2, 0, 255, 0, 0};
  for (const auto& datagram : got) EXPECT_EQ(datagram, expected);
}

}  // namespace

}  // namespace osc_sender_test
