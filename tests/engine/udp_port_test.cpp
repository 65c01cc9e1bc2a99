/*
 * Checks the UDP socket wrapper against real kernel sockets: opening and sharing ports, readiness
 * callbacks, packet information, binding to an interface and multicast. A receive that finds
 * nothing returns 0 and is followed by a readable callback once data arrives; the helpers build on
 * that order. Tests that need lan0 run in a private network namespace and are skipped elsewhere.
 * One of them starts itself again as a child under another user id.
 */
#include "engine/udp_port.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/socket_test_util.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kLan = 0x02000001;        // lan0 in the test namespace
constexpr uint32_t kSacnGroup = 0xEFFF0001;  // 239.255.0.1, universe 1
constexpr int kNobody = 65534;

struct Readiness {
  // Atomic, so that a test can poll the counts while a callback on another thread raises them.
  std::atomic<int> readable{0};
  std::atomic<int> writable{0};
  static void Callback(void* context, uint32_t kind) {
    auto* self = static_cast<Readiness*>(context);
    (kind == CUdpRecvSock::kReadable ? self->readable : self->writable)++;
  }
};

std::span<const uint8_t> Bytes(const char* text) {
  return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

// Receives one datagram, waiting for the readiness callback when none is
// there yet.
int ReceiveOne(CUdpRecvSock& sock, Readiness& ready, CNetAddr* source, std::span<uint8_t> buffer,
               CUdpRecvSock::PacketInfo* info) {
  // Two rounds are enough: the first may find nothing and wait for the callback, the second
  // fetches the datagram.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Read before the receive. A callback that comes between the receive and the wait then still
    // counts as new, and the wait does not miss it.
    const int before = ready.readable.load();
    const int got = sock.RecvMsg(source, buffer, info);
    if (got != 0) return got;
    if (!testutil::WaitUntil([&] { return ready.readable.load() > before; })) return 0;
  }
  return 0;
}

TEST(UdpRecvSock, PortZeroGetsAPortAndReuseLetsTwoSocketsShareIt) {
  Readiness ready;
  CUdpRecvSock first(&ready, &Readiness::Callback);
  ASSERT_EQ(first.Open(0, 0, 0, true), 0);
  ASSERT_NE(first.BoundPort(), 0);
  // Opening again reports success and is no error.
  EXPECT_EQ(first.Open(0, 0, 0, true), 0);  // already open

  CUdpRecvSock second(&ready, &Readiness::Callback);
  EXPECT_EQ(second.Open(first.BoundPort(), 0, 0, true), 0);
  CUdpRecvSock exclusive(&ready, &Readiness::Callback);
  // Without reuse the port counts as taken. That is reported as 1, and the socket stays closed, so
  // the send below fails with -1.
  EXPECT_EQ(exclusive.Open(first.BoundPort(), 0, 0, false), 1);
  EXPECT_FALSE(exclusive.IsOpen());
  EXPECT_EQ(exclusive.SendTo(CNetAddr::IPv4(kLoopback, first.BoundPort()), Bytes("x")), -1);
}

TEST(UdpRecvSock, WouldBlockReceiveIsFollowedByOneReadableCallback) {
  Readiness ready;
  CUdpRecvSock receiver(&ready, &Readiness::Callback);
  ASSERT_EQ(receiver.Open(0, 0, 0, false), 0);
  uint8_t buffer[64];
  CNetAddr source;
  // This empty receive comes first on purpose: it is what the single readable callback answers.
  EXPECT_EQ(receiver.RecvFrom(&source, buffer), 0);

  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, 0, 0, false), 0);
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kLoopback, receiver.BoundPort()), {}), 0);  // empty: skipped
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kLoopback, receiver.BoundPort()), Bytes("levels")), 6);
  ASSERT_TRUE(testutil::WaitUntil([&] { return ready.readable.load() == 1; }));
  ASSERT_EQ(receiver.RecvFrom(&source, buffer), 6);
  EXPECT_EQ(std::memcmp(buffer, "levels", 6), 0);
  EXPECT_TRUE(source.Equals(CNetAddr::IPv4(kLoopback, sender.BoundPort())));
  // No send was held up on this socket, so nothing announces that it is writable.
  EXPECT_EQ(ready.writable.load(), 0);
}

TEST(UdpRecvSock, PacketInfoReportsTheArrivalInterfaceAndDestination) {
  Readiness ready;
  CUdpRecvSock receiver(&ready, &Readiness::Callback);
  ASSERT_EQ(receiver.Open(0, 0, 0, false), 0);
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, 0, 0, false), 0);
  const CNetAddr to = CNetAddr::IPv4(kLoopback, receiver.BoundPort());
  uint8_t buffer[16];
  CNetAddr source;

  // Filled with 7s so that the zeros expected below prove that the receive cleared both fields.
  CUdpRecvSock::PacketInfo info{7, 7};
  ASSERT_EQ(sender.SendTo(to, Bytes("a")), 1);
  ASSERT_EQ(ReceiveOne(receiver, ready, &source, buffer, &info), 1);
  EXPECT_EQ(info.interface_index, 0u);  // not asked for
  EXPECT_EQ(info.destination, 0u);

  ASSERT_TRUE(receiver.EnablePacketInfo(true));
  ASSERT_EQ(sender.SendTo(to, Bytes("b")), 1);
  ASSERT_EQ(ReceiveOne(receiver, ready, &source, buffer, &info), 1);
  // The loopback interface's index differs between systems, so it is looked up by name.
  EXPECT_EQ(info.interface_index, if_nametoindex("lo"));
  EXPECT_EQ(info.destination, kLoopback);
}

std::string BoundDevice(int fd) {
  char name[IF_NAMESIZE + 1] = {};
  socklen_t length = sizeof name;
  // "?" keeps a failed query apart from the empty name of an unbound socket.
  if (getsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name, &length) != 0) return "?";
  return name;
}

// The binding rules as an unprivileged user meets them: a fresh socket may be
// bound once; another interface needs another socket.
void CheckInterfaceBindingIsSetOnce() {
  const uint32_t lo = if_nametoindex("lo");
  const uint32_t lan = if_nametoindex("lan0");
  CUdpRecvSock sock(nullptr, nullptr);
  ASSERT_EQ(sock.Open(0, 0, 0, true), 0);
  EXPECT_TRUE(sock.BindToInterface(lo));
  EXPECT_EQ(BoundDevice(sock.Descriptor()), "lo");
  // Repeating the same interface succeeds; a different one is refused and leaves the first binding
  // in place.
  EXPECT_TRUE(sock.BindToInterface(lo));
  EXPECT_FALSE(sock.BindToInterface(lan));
  EXPECT_EQ(BoundDevice(sock.Descriptor()), "lo");

  CUdpRecvSock fresh(nullptr, nullptr);
  ASSERT_EQ(fresh.Open(0, 0, 0, true), 0);
  EXPECT_TRUE(fresh.BindToInterface(lan));
  EXPECT_EQ(BoundDevice(fresh.Descriptor()), "lan0");
}

TEST(UdpRecvSock, InterfaceBindingIsSetOncePerSocket) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  CheckInterfaceBindingIsSetOnce();
}

TEST(UdpRecvSock, InterfaceBindingIsSetOnceAsAnUnprivilegedUser) {
  // This branch runs in the child, which the parent part below starts on this same test with this
  // role. It returns before the root check, which would skip it.
  if (testutil::ChildRole() == "unprivileged") {
    ASSERT_NE(geteuid(), 0u);
    CheckInterfaceBindingIsSetOnce();
    return;
  }
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a child as another user";
  const pid_t child = testutil::StartChild("UdpRecvSock.InterfaceBindingIsSetOnceAsAnUnprivilegedUser",
                                           "unprivileged", kNobody);
  ASSERT_GT(child, 0);
  // The child's exit code carries its test result: 0 when its checks passed. A failed user switch
  // has its own code and leads to a skip.
  const int code = testutil::WaitChild(child);
  if (code == testutil::kCannotSwitchUser) GTEST_SKIP() << "may not switch user here";
  EXPECT_EQ(code, 0);
}

TEST(UdpRecvSock, JoinedMulticastGroupReceivesWhatAnInterfaceBoundSenderSends) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  Readiness ready;
  CUdpRecvSock receiver(&ready, &Readiness::Callback);
  ASSERT_EQ(receiver.Open(0, 0, 0, true), 0);
  // The second argument names the interface by its address, here lan0's 2.0.0.1.
  ASSERT_TRUE(receiver.JoinGroup(kSacnGroup, kLan));
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, 0, 0, true), 0);
  // Makes the group datagram leave through lan0, where the receiver joined, whatever the routing
  // table prefers.
  ASSERT_TRUE(sender.BindToInterface(if_nametoindex("lan0")));

  uint8_t buffer[16];
  CNetAddr source;
  CUdpRecvSock::PacketInfo info;
  ASSERT_TRUE(receiver.EnablePacketInfo(true));
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kSacnGroup, receiver.BoundPort()), Bytes("dmx")), 3);
  ASSERT_EQ(ReceiveOne(receiver, ready, &source, buffer, &info), 3);
  // The destination is the group address, not the receiver's own, so a receiver can tell which
  // group a datagram was sent to.
  EXPECT_EQ(info.destination, kSacnGroup);
  EXPECT_EQ(info.interface_index, if_nametoindex("lan0"));

  ASSERT_TRUE(receiver.LeaveGroup(kSacnGroup, kLan));
  EXPECT_FALSE(receiver.LeaveGroup(kSacnGroup, kLan));  // not a member any more
}

}  // namespace
