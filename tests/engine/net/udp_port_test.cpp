#include "engine/net/udp_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/socket_options.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/socket_support.h"

namespace {

using Family = CUdpRecvSock::Family;
using PortSharing = CUdpRecvSock::PortSharing;
constexpr uint32_t kNoScope = CUdpRecvSock::kNoScope;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kLan = 0x02000001;        // lan0 in the test namespace
constexpr uint32_t kSacnGroup = 0xEFFF0001;  // 239.255.0.1, universe 1
constexpr int kNobody = 65534;

struct Readiness {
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
  for (int attempt = 0; attempt < 2; ++attempt) {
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
  ASSERT_EQ(first.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  ASSERT_NE(first.BoundPort(), 0);
  EXPECT_EQ(first.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);  // already open

  CUdpRecvSock second(&ready, &Readiness::Callback);
  EXPECT_EQ(second.Open(first.BoundPort(), Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  CUdpRecvSock exclusive(&ready, &Readiness::Callback);
  EXPECT_EQ(exclusive.Open(first.BoundPort(), Family::kIPv4, kNoScope, PortSharing::kExclusive), 1);
  EXPECT_FALSE(exclusive.IsOpen());
  EXPECT_EQ(exclusive.SendTo(CNetAddr::IPv4(kLoopback, first.BoundPort()), Bytes("x")), -1);
}

TEST(UdpRecvSock, WouldBlockReceiveIsFollowedByOneReadableCallback) {
  Readiness ready;
  CUdpRecvSock receiver(&ready, &Readiness::Callback);
  ASSERT_EQ(receiver.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  uint8_t buffer[64];
  CNetAddr source;
  EXPECT_EQ(receiver.RecvFrom(&source, buffer), 0);

  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kLoopback, receiver.BoundPort()), {}),
            0);  // empty: skipped
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kLoopback, receiver.BoundPort()), Bytes("levels")), 6);
  ASSERT_TRUE(testutil::WaitUntil([&] { return ready.readable.load() == 1; }));
  ASSERT_EQ(receiver.RecvFrom(&source, buffer), 6);
  EXPECT_EQ(std::memcmp(buffer, "levels", 6), 0);
  EXPECT_TRUE(source.Equals(CNetAddr::IPv4(kLoopback, sender.BoundPort())));
  EXPECT_EQ(ready.writable.load(), 0);
}

TEST(UdpRecvSock, PacketInfoReportsTheArrivalInterfaceAndDestination) {
  Readiness ready;
  CUdpRecvSock receiver(&ready, &Readiness::Callback);
  ASSERT_EQ(receiver.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  const CNetAddr to = CNetAddr::IPv4(kLoopback, receiver.BoundPort());
  uint8_t buffer[16];
  CNetAddr source;

  CUdpRecvSock::PacketInfo info{7, 7};
  ASSERT_EQ(sender.SendTo(to, Bytes("a")), 1);
  ASSERT_EQ(ReceiveOne(receiver, ready, &source, buffer, &info), 1);
  EXPECT_EQ(info.interface_index, 0u);  // not asked for
  EXPECT_EQ(info.destination, 0u);

  ASSERT_TRUE(receiver.EnablePacketInfo(true));
  ASSERT_EQ(sender.SendTo(to, Bytes("b")), 1);
  ASSERT_EQ(ReceiveOne(receiver, ready, &source, buffer, &info), 1);
  EXPECT_EQ(info.interface_index, if_nametoindex("lo"));
  EXPECT_EQ(info.destination, kLoopback);
}

std::string BoundDevice(int fd) {
  char name[IF_NAMESIZE + 1] = {};
  socklen_t length = sizeof name;
  if (getsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name, &length) != 0) return "?";
  return name;
}

// The binding rules as an unprivileged user meets them: a fresh socket may be
// bound once; another interface needs another socket.
void CheckInterfaceBindingIsSetOnce() {
  const uint32_t lo = if_nametoindex("lo");
  const uint32_t lan = if_nametoindex("lan0");
  CUdpRecvSock sock(nullptr, nullptr);
  ASSERT_EQ(sock.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  EXPECT_TRUE(sock.BindToInterface(lo));
  EXPECT_EQ(BoundDevice(sock.Descriptor()), "lo");
  EXPECT_TRUE(sock.BindToInterface(lo));
  EXPECT_FALSE(sock.BindToInterface(lan));
  EXPECT_EQ(BoundDevice(sock.Descriptor()), "lo");

  CUdpRecvSock fresh(nullptr, nullptr);
  ASSERT_EQ(fresh.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  EXPECT_TRUE(fresh.BindToInterface(lan));
  EXPECT_EQ(BoundDevice(fresh.Descriptor()), "lan0");
}

TEST(UdpRecvSock, InterfaceBindingIsSetOncePerSocket) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  CheckInterfaceBindingIsSetOnce();
}

TEST(UdpRecvSock, InterfaceBindingIsSetOnceAsAnUnprivilegedUser) {
  if (testutil::ChildRole() == "unprivileged") {
    ASSERT_NE(geteuid(), 0u);
    CheckInterfaceBindingIsSetOnce();
    return;
  }
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a child as another user";
  const pid_t child = testutil::StartChild(
      "UdpRecvSock.InterfaceBindingIsSetOnceAsAnUnprivilegedUser", "unprivileged", kNobody);
  ASSERT_GT(child, 0);
  const int code = testutil::WaitChild(child);
  if (code == testutil::kCannotSwitchUser) GTEST_SKIP() << "may not switch user here";
  EXPECT_EQ(code, 0);
}

TEST(UdpRecvSock, JoinedMulticastGroupReceivesWhatAnInterfaceBoundSenderSends) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  Readiness ready;
  CUdpRecvSock receiver(&ready, &Readiness::Callback);
  ASSERT_EQ(receiver.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  ASSERT_TRUE(receiver.JoinGroup(kSacnGroup, kLan));
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  ASSERT_TRUE(sender.BindToInterface(if_nametoindex("lan0")));

  uint8_t buffer[16];
  CNetAddr source;
  CUdpRecvSock::PacketInfo info;
  ASSERT_TRUE(receiver.EnablePacketInfo(true));
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kSacnGroup, receiver.BoundPort()), Bytes("dmx")), 3);
  ASSERT_EQ(ReceiveOne(receiver, ready, &source, buffer, &info), 3);
  EXPECT_EQ(info.destination, kSacnGroup);
  EXPECT_EQ(info.interface_index, if_nametoindex("lan0"));

  ASSERT_TRUE(receiver.LeaveGroup(kSacnGroup, kLan));
  EXPECT_FALSE(receiver.LeaveGroup(kSacnGroup, kLan));  // not a member any more
}

// --- CBsdUDPPort, on a real worker thread ---------------------------------

using Recorder = testutil::SendReadRecorder<CUDPPort_Sent, CUDPPort_Read>;

struct PortFixture : ::testing::Test {
  LRunLoopThread worker;
  Recorder recorder;
  CBsdUDPPort port{&recorder, &worker};
  uint8_t receive_buffer[2048] = {};
  void SetUp() override {
    ASSERT_TRUE(worker.IsRunning());
    ASSERT_EQ(port.Open(0, 0), 0);
  }
};

using UdpPort = PortFixture;

TEST_F(UdpPort, PortZeroGetsAPortAndATakenPortAnswers2) {
  EXPECT_NE(port.BoundPort(), 0);
  EXPECT_EQ(port.Open(0, 0), 0);  // already open
  CBsdUDPPort second(&recorder, &worker);
  EXPECT_EQ(second.Open(port.BoundPort(), 0), 2);
  EXPECT_FALSE(second.IsOpen());
}

TEST_F(UdpPort, CompletionsComeAsMessagesAfterTheCall) {
  CUdpRecvSock peer(nullptr, nullptr);
  ASSERT_EQ(peer.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  {
    LHostLock lock(worker);
    port.Receive(receive_buffer);
    EXPECT_FALSE(port.CanReceive());
    port.SendTo(CNetAddr::IPv4(kLoopback, peer.BoundPort()), Bytes("cue 1"));
    EXPECT_EQ(recorder.Sent(), 0);  // never during the call
  }
  ASSERT_TRUE(recorder.WaitSent(1));
  EXPECT_EQ(port.SendError(), 0);
  ASSERT_EQ(peer.SendTo(CNetAddr::IPv4(kLoopback, port.BoundPort()), Bytes("go")), 2);
  ASSERT_TRUE(recorder.WaitRead(1));
  LHostLock lock(worker);
  EXPECT_EQ(port.ReceivedLength(), 2u);
  EXPECT_TRUE(port.GetSource().Equals(CNetAddr::IPv4(kLoopback, peer.BoundPort())));
  EXPECT_TRUE(port.CanReceive());
  EXPECT_EQ(recorder.Read(), 1);
  EXPECT_EQ(recorder.Sent(), 1);
}

TEST_F(UdpPort, SendErrorIsReportedAndTheNextSendGoesOut) {
  CUdpRecvSock peer(nullptr, nullptr);
  ASSERT_EQ(peer.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  {
    LHostLock lock(worker);
    port.SendTo(CNetAddr::IPv4(kLoopback, 0), Bytes("lost"));  // port 0 is refused
  }
  ASSERT_TRUE(recorder.WaitSent(1));
  EXPECT_EQ(port.SendError(), EINVAL);
  {
    LHostLock lock(worker);
    ASSERT_TRUE(port.CanSend());
    port.SendTo(CNetAddr::IPv4(kLoopback, peer.BoundPort()), Bytes("next"));
  }
  ASSERT_TRUE(recorder.WaitSent(2));
  EXPECT_EQ(port.SendError(), 0);
  uint8_t buffer[8];
  CNetAddr source;
  EXPECT_TRUE(testutil::WaitUntil([&] { return peer.RecvFrom(&source, buffer) == 4; }));
}

TEST_F(UdpPort, ReceiveErrorDoesNotStopThePort) {
  // With error reports on, the port unreachable answer to our own send
  // reaches the pending receive as an error.
  ASSERT_TRUE(SetIntOption(port.Descriptor(), IPPROTO_IP, IP_RECVERR, 1));
  CUdpRecvSock closed(nullptr, nullptr);
  ASSERT_EQ(closed.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  const uint16_t nobody_listens = closed.BoundPort();
  closed.Close();
  {
    LHostLock lock(worker);
    port.Receive(receive_buffer);
    port.SendTo(CNetAddr::IPv4(kLoopback, nobody_listens), Bytes("ping"));
  }
  ASSERT_TRUE(recorder.WaitSent(1));
  CUdpRecvSock peer(nullptr, nullptr);
  ASSERT_EQ(peer.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  ASSERT_EQ(peer.SendTo(CNetAddr::IPv4(kLoopback, port.BoundPort()), Bytes("level")), 5);
  ASSERT_TRUE(recorder.WaitRead(1));
  LHostLock lock(worker);
  EXPECT_EQ(port.ReceivedLength(), 5u);
  EXPECT_EQ(std::memcmp(receive_buffer, "level", 5), 0);
}

// A veth pair whose far end never answers ARP: datagrams to its subnet wait
// in the neighbour queue and hold the sender's buffer until resolution fails
// (after a few 100 ms probes), so a small send buffer fills for real.
class UnansweredLink {
 public:
  UnansweredLink() {
    const std::string id = std::to_string(getpid() % 100000);
    m_name = "qvu" + id;
    const std::string peer = "qvv" + id;
    const std::string commands =
        "ip link add " + m_name + " type veth peer name " + peer + " && ip addr add " + Subnet() +
        ".1/24 dev " + m_name + " && ip link set " + peer + " up && ip link set " + m_name +
        " up && echo 100 > /proc/sys/net/ipv4/neigh/" + m_name + "/retrans_time_ms";
    m_ok = std::system((commands + " 2>/dev/null").c_str()) == 0;
  }
  ~UnansweredLink() { std::system(("ip link del " + m_name + " 2>/dev/null").c_str()); }
  bool Ok() const { return m_ok; }
  // An address on the link that nobody holds.
  uint32_t Silent() const { return ParseIPv4(Subnet() + ".2"); }

 private:
  std::string Subnet() const { return "10.231." + std::to_string(getpid() % 250); }
  std::string m_name;
  bool m_ok = false;
};

TEST_F(UdpPort, SendThatWouldBlockCompletesWithOneSent) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  UnansweredLink link;
  if (!link.Ok()) GTEST_SKIP() << "may not create a veth pair here";
  CBsdUDPPort small(&recorder, &worker);
  ASSERT_EQ(small.Open(0, 1), 0);  // the smallest send buffer the system allows
  const std::vector<uint8_t> datagram(1400, 0x11);
  bool waited = false;
  int sent = 0;
  for (int attempt = 0; attempt < 20 && !waited; ++attempt) {
    {
      LHostLock lock(worker);
      small.SendTo(CNetAddr::IPv4(link.Silent(), 6454), datagram);
      waited = !small.CanSend();
    }
    ++sent;
    ASSERT_TRUE(recorder.WaitSent(sent));
  }
  ASSERT_TRUE(waited) << "the send buffer never filled";
  // A later send completes at once again and brings exactly one more Sent.
  CUdpRecvSock peer(nullptr, nullptr);
  ASSERT_EQ(peer.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  {
    LHostLock lock(worker);
    small.SendTo(CNetAddr::IPv4(kLoopback, peer.BoundPort()), Bytes("x"));
  }
  ASSERT_TRUE(recorder.WaitSent(sent + 1));
  uint8_t buffer[4];
  CNetAddr source;
  ASSERT_TRUE(testutil::WaitUntil([&] { return peer.RecvFrom(&source, buffer) == 1; }));
  EXPECT_EQ(recorder.Sent(), sent + 1);
}

TEST(UdpRecvSock, SendThatWouldBlockIsFollowedByAWritableCallback) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  UnansweredLink link;
  if (!link.Ok()) GTEST_SKIP() << "may not create a veth pair here";
  Readiness ready;
  CUdpRecvSock sock(&ready, &Readiness::Callback);
  ASSERT_EQ(sock.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  ASSERT_TRUE(SetIntOption(sock.Descriptor(), SOL_SOCKET, SO_SNDBUF, 1));
  const std::vector<uint8_t> datagram(1400, 0x22);
  int result = 1;
  for (int attempt = 0; attempt < 20 && result > 0; ++attempt) {
    result = sock.SendTo(CNetAddr::IPv4(link.Silent(), 6454), datagram);
  }
  ASSERT_EQ(result, 0);
  EXPECT_TRUE(testutil::WaitUntil([&] { return ready.writable.load() == 1; }));
}

}  // namespace
