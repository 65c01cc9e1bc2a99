/*
 * Runs two UDP endpoints against real kernel sockets: CUdpRecvSock, which answers 0 when it would
 * block and later calls back, and CBsdUDPPort, which posts Sent and Read messages to a handler on
 * a worker thread. A receive or send is started first, then the test waits for the callback or
 * message and checks the bytes, the source and the counters. Holding LHostLock keeps the worker
 * from taking its turn, so a test can gather a burst or read worker-side state without racing it.
 * Cases that need lan0 or a veth pair skip themselves outside the private network namespace.
 */
#include "engine/net/udp_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/socket_options.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace udp_port_test {

namespace {

using Family = CUdpRecvSock::Family;
using PortSharing = CUdpRecvSock::PortSharing;
constexpr uint32_t kNoScope = CUdpRecvSock::kNoScope;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kLan = 0x02000001;        // lan0 in the test namespace
constexpr uint32_t kSacnGroup = 0xEFFF0001;  // 239.255.0.1, universe 1
constexpr int kNobody = 65534;

// Counts readiness callbacks by kind; anything other than kReadable counts as writable. The
// counters are atomic because a callback may come on another thread while the test polls them.
struct Readiness {
  std::atomic<int> readable{0};
  std::atomic<int> writable{0};
  static void Callback(void* context, uint32_t kind) {
    auto* self = static_cast<Readiness*>(context);
    (kind == CUdpRecvSock::kReadable ? self->readable : self->writable)++;
  }
};

// The span leaves out the terminating zero, so "levels" is 6 bytes, the number the send and
// receive checks compare with. It borrows the text, which must outlive the call; the callers pass
// literals.
std::span<const uint8_t> Bytes(const char* text) {
  return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

// Receives one datagram, waiting for the readiness callback when none is
// there yet.
int ReceiveOne(CUdpRecvSock& sock, Readiness& ready, CNetAddr* source, std::span<uint8_t> buffer,
               CUdpRecvSock::PacketInfo* info) {
  // Two passes are enough: the first read either returns a result or answers 0, and the second
  // runs only after a new callback.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The count is taken before the read. Taken afterwards, it could already include a callback
    // that came right after the read, and the wait would then look for one more that never comes.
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
  // A port held by another socket makes an exclusive open answer 1 here, while CBsdUDPPort answers
  // 2 for a taken port. The failed socket stays closed, and its send gives -1, distinct from the 0
  // of a send that was skipped or would block.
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
  // This read has to come first: its answer of 0 is what the readable callback follows.
  EXPECT_EQ(receiver.RecvFrom(&source, buffer), 0);

  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kLoopback, receiver.BoundPort()), {}),
            0);  // empty: skipped
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kLoopback, receiver.BoundPort()), Bytes("levels")), 6);
  // The count must be exactly 1: one would-block read earns one callback, even though two sends
  // were made.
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

  // The sevens are there to be overwritten: finding 0 in both fields afterwards shows that the
  // receive cleared them, not that they were left untouched.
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

// Asks the kernel, not the socket object, which device the descriptor is bound to. The array is
// zeroed and one byte longer than a name, so the result is terminated, and an unbound socket gives
// an empty string. A failed query gives "?", which matches no interface name in the checks.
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
  // Binding again to the same interface succeeds, but a different one is refused, and the refusal
  // must leave the first binding in force. The same result is expected with and without root, so
  // it may not hinge on the privileges of the caller.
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
  // The test starts its own program again as a child in this role. The branch must stand before
  // the skips below: the child is not root, so it would otherwise skip at the geteuid check and
  // never test anything.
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
  // These two codes mean that the child never got as far as the checks, so they skip. Any other
  // code except 0 is a failure of the checks themselves.
  if (code == testutil::kCannotSwitchUser) GTEST_SKIP() << "may not switch user here";
  if (code == testutil::kCannotRun)
    GTEST_SKIP() << "the unprivileged user cannot run the test program where it lies";
  EXPECT_EQ(code, 0);
}

TEST(UdpRecvSock, JoinedMulticastGroupReceivesWhatAnInterfaceBoundSenderSends) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  Readiness ready;
  CUdpRecvSock receiver(&ready, &Readiness::Callback);
  ASSERT_EQ(receiver.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  // JoinGroup names the interface by its address, whereas BindToInterface takes an interface
  // index.
  ASSERT_TRUE(receiver.JoinGroup(kSacnGroup, kLan));
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  // The binding decides which interface the multicast leaves by; without it the routing table
  // would choose, and the datagram might miss lan0, where the receiver joined.
  ASSERT_TRUE(sender.BindToInterface(if_nametoindex("lan0")));

  uint8_t buffer[16];
  CNetAddr source;
  CUdpRecvSock::PacketInfo info;
  ASSERT_TRUE(receiver.EnablePacketInfo(true));
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kSacnGroup, receiver.BoundPort()), Bytes("dmx")), 3);
  ASSERT_EQ(ReceiveOne(receiver, ready, &source, buffer, &info), 3);
  // For multicast the destination is the group the datagram was sent to, not an address of the
  // receiving host.
  EXPECT_EQ(info.destination, kSacnGroup);
  EXPECT_EQ(info.interface_index, if_nametoindex("lan0"));

  ASSERT_TRUE(receiver.LeaveGroup(kSacnGroup, kLan));
  EXPECT_FALSE(receiver.LeaveGroup(kSacnGroup, kLan));  // not a member any more
}

// The groups `ip maddr` lists on lan0 among 239.255.0.0/16.
// The groups this check joins, 239.193.7.x, are its own: the suite runs its
// tests side by side in one namespace, and others join the sACN groups.
constexpr uint32_t kOwnGroups = 0xEFC10700;

// Reads the memberships from the system's own list, so a join counts whichever socket holds it.
// The tests use the difference from a count taken beforehand. It returns -1 when the command
// cannot be started.
int GroupsOnLan() {
  FILE* pipe = popen("ip maddr show dev lan0", "r");
  if (!pipe) return -1;
  int count = 0;
  char line[256];
  while (fgets(line, sizeof line, pipe)) count += std::strstr(line, " 239.193.7.") != nullptr;
  pclose(pipe);
  return count;
}

// More groups than the system lets one socket join (20 by default, as the
// sACN port meets with its 21st universe): every one is joined on the
// interface and received, and every one is left again.
TEST(UdpRecvSock, JoinsMoreGroupsThanOneSocketMayHoldAndReceivesEach) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  FILE* limit_file = std::fopen("/proc/sys/net/ipv4/igmp_max_memberships", "r");
  ASSERT_NE(limit_file, nullptr);
  int limit = 0;
  ASSERT_EQ(std::fscanf(limit_file, "%d", &limit), 1);
  std::fclose(limit_file);
  if (limit > 200) GTEST_SKIP() << "the system allows " << limit << " groups per socket";
  // With the usual limit of 20 this makes 43 groups, which need at least three sockets' worth of
  // memberships: 20, 20 and 3.
  const int groups = 2 * limit + 3;  // past two sockets' worth
  Readiness ready;
  CUdpRecvSock receiver(&ready, &Readiness::Callback);
  ASSERT_EQ(receiver.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  const auto group = [](int g) { return kOwnGroups + static_cast<uint32_t>(g); };
  const int before = GroupsOnLan();
  for (int g = 1; g <= groups; ++g) ASSERT_TRUE(receiver.JoinGroup(group(g), kLan)) << g;
  EXPECT_EQ(GroupsOnLan() - before, groups);

  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kShared), 0);
  ASSERT_TRUE(sender.BindToInterface(if_nametoindex("lan0")));
  // The last group lies beyond what one socket may join, so receiving it shows that the extra
  // memberships still deliver through the same receiver object.
  const uint32_t last = group(groups);
  ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(last, receiver.BoundPort()), Bytes("end")), 3);
  uint8_t buffer[16];
  CNetAddr source;
  CUdpRecvSock::PacketInfo info;
  ASSERT_TRUE(receiver.EnablePacketInfo(true));
  ASSERT_EQ(ReceiveOne(receiver, ready, &source, buffer, &info), 3);
  EXPECT_EQ(info.destination, last);

  // Leaving in reverse begins with the groups joined past the limit. Each must be found again, and
  // the system's list must fall back to its earlier count.
  for (int g = groups; g >= 1; --g) ASSERT_TRUE(receiver.LeaveGroup(group(g), kLan)) << g;
  EXPECT_EQ(GroupsOnLan(), before);
  EXPECT_FALSE(receiver.LeaveGroup(group(1), kLan));
}

// --- CBsdUDPPort, on a real worker thread ---------------------------------

using Recorder = testutil::SendReadRecorder<CUDPPort_Sent, CUDPPort_Read>;

// The order of the members matters: they are destroyed from the bottom up, so the port goes before
// the recorder it reports to and the worker it runs on.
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
    // Both operations start under the lock, so the worker cannot deliver a completion before the
    // checks in this block. A pending receive makes CanReceive false until its Read has been
    // delivered.
    port.Receive(receive_buffer);
    EXPECT_FALSE(port.CanReceive());
    port.SendTo(CNetAddr::IPv4(kLoopback, peer.BoundPort()), Bytes("cue 1"));
    EXPECT_EQ(recorder.Sent(), 0);  // never during the call
  }
  ASSERT_TRUE(recorder.WaitSent(1));
  {
    LHostLock lock(worker);
    EXPECT_EQ(port.SendError(), 0);
  }
  ASSERT_EQ(peer.SendTo(CNetAddr::IPv4(kLoopback, port.BoundPort()), Bytes("go")), 2);
  ASSERT_TRUE(recorder.WaitRead(1));
  LHostLock lock(worker);
  EXPECT_EQ(port.ReceivedLength(), 2u);
  EXPECT_TRUE(port.GetSource().Equals(CNetAddr::IPv4(kLoopback, peer.BoundPort())));
  // A receive is good for one datagram: after its Read the port is free again, and the next
  // datagram needs a new Receive call.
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
  {
    LHostLock lock(worker);
    // The failure is not returned by SendTo; it shows in SendError once Sent has arrived. Sent
    // therefore means that the send is over, not that it succeeded, and the port must accept
    // another send, whose success sets the error back to 0.
    EXPECT_EQ(port.SendError(), EINVAL);
    ASSERT_TRUE(port.CanSend());
    port.SendTo(CNetAddr::IPv4(kLoopback, peer.BoundPort()), Bytes("next"));
  }
  ASSERT_TRUE(recorder.WaitSent(2));
  {
    LHostLock lock(worker);
    EXPECT_EQ(port.SendError(), 0);
  }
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
  // Opening and closing a socket yields a port number that was just freed. The number has to be
  // read before Close.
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
  // This is the first Read the recorder sees, and it carries the 5 bytes of "level". The error on
  // the pending receive thus produced no Read of its own and did not use up the receive.
  EXPECT_EQ(port.ReceivedLength(), 5u);
  EXPECT_EQ(std::memcmp(receive_buffer, "level", 5), 0);
}

// A veth pair whose far end never answers ARP: datagrams to its subnet wait
// in the neighbour queue and hold the sender's buffer until resolution fails
// (after a few 100 ms probes), so a small send buffer fills for real.
class UnansweredLink {
 public:
  // The process id keeps links of tests running side by side apart and the names short: id 123456
  // gives "qvu23456", well within the kernel's limit for interface names. The commands are chained
  // with &&, so one failing step leaves m_ok false and the tests skip. The far end is brought up
  // but gets no address, so nothing answers for it.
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
  // Deleting one end of a veth pair removes the other as well. This also runs after a failed
  // setup, where the error output is discarded.
  ~UnansweredLink() { std::system(("ip link del " + m_name + " 2>/dev/null").c_str()); }
  bool Ok() const { return m_ok; }
  // An address on the link that nobody holds.
  uint32_t Silent() const { return ParseIPv4(Subnet() + ".2"); }

 private:
  // A process id of 1234 gives 10.231.234, since 1234 % 250 is 234; the remainder keeps the third
  // octet in range.
  std::string Subnet() const { return "10.231." + std::to_string(getpid() % 250); }
  std::string m_name;
  bool m_ok = false;
};

TEST_F(UdpPort, SendThatWouldBlockCompletesWithOneSent) {
  if (!testutil::InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  UnansweredLink link;
  if (!link.Ok()) GTEST_SKIP() << "may not create a veth pair here";
  // Shares the fixture's recorder, but the fixture's own port sends nothing here, so the Sent
  // messages counted below belong to this port.
  CBsdUDPPort small(&recorder, &worker);
  ASSERT_EQ(small.Open(0, 1), 0);  // the smallest send buffer the system allows
  const std::vector<uint8_t> datagram(1400, 0x11);
  bool waited = false;
  int sent = 0;
  for (int attempt = 0; attempt < 20 && !waited; ++attempt) {
    {
      LHostLock lock(worker);
      small.SendTo(CNetAddr::IPv4(link.Silent(), 6454), datagram);
      // Read under the same lock as the send, before the worker can complete it. A false CanSend
      // is taken as the sign that the datagram did not go out at once, and it ends the loop.
      waited = !small.CanSend();
    }
    ++sent;
    // The blocked send is counted too, so this wait also proves that it completes once the failed
    // address resolution frees the buffer.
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
  // Starts positive only to enter the loop. SendTo gives the byte count while the kernel takes the
  // datagram, 0 when it would block and a negative value on error, so the loop stops on both and
  // the check after it tells them apart.
  int result = 1;
  for (int attempt = 0; attempt < 20 && result > 0; ++attempt) {
    result = sock.SendTo(CNetAddr::IPv4(link.Silent(), 6454), datagram);
  }
  ASSERT_EQ(result, 0);
  EXPECT_TRUE(testutil::WaitUntil([&] { return ready.writable.load() == 1; }));
}

// --- Batches on the worker ---------------------------------------------------

// Keeps a receive pending on its port: notes each datagram's first byte and
// whether it arrived on the worker, and receives again from the handler.
class BatchReader : public LHandler {
 public:
  explicit BatchReader(LRunLoopThread& worker) : m_worker(worker), port(this, &worker) {}
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(CUDPPort_Read)) return LHandler::Handle(in);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // An empty datagram is noted as -1, so the list keeps one entry per datagram and the stale
      // first byte of the buffer is not mistaken for data.
      firsts.push_back(port.ReceivedLength() > 0 ? m_buffer[0] : -1);
      if (!m_worker.IsWorkerThread()) ++off_worker;
      m_changed.notify_all();
    }
    // A receive covers one datagram, so without this call the port would deliver nothing more. It
    // comes after the mutex is released, so the port is not entered with the mutex held.
    port.Receive(m_buffer);
    return LMessage::Empty();
  }
  void Start() {
    LHostLock lock(m_worker);
    port.Receive(m_buffer);
  }
  bool WaitCount(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, testutil::kPatience, [&] { return firsts.size() >= count; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return firsts.size();
  }

  LRunLoopThread& m_worker;
  CBsdUDPPort port;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  // The handler adds to this under m_mutex. A test may also read it, and off_worker, while holding
  // the worker's lock, because the handler runs in the worker's turns.
  std::vector<int> firsts;
  int off_worker = 0;
  uint8_t m_buffer[64] = {};
};

// Sends `count` one-byte datagrams numbered from `first` from a plain socket.
void SendNumbered(CUdpRecvSock& sender, uint16_t port, int first, int count) {
  // The number is cut to one byte, so 256 would read as 0 again; the callers stay below that,
  // which lets a receiver check order by value. A failing ASSERT leaves this helper only, not the
  // test that called it.
  for (int k = first; k < first + count; ++k) {
    const uint8_t byte = static_cast<uint8_t>(k);
    ASSERT_EQ(sender.SendTo(CNetAddr::IPv4(kLoopback, port), {&byte, 1}), 1);
  }
}

// Runs `turns` more turns of the worker and returns when they are done.
void RunTurns(LRunLoopThread& worker, int turns) {
  // Each pass posts a signal and waits until the worker has taken it from its queue. The caller
  // must not hold the worker's lock, or the turn that delivers the signal could not run.
  Recorder turned;
  LAsyncSignal signal(&turned, &worker);
  for (int k = 0; k < turns; ++k) {
    signal.Post();
    ASSERT_TRUE(testutil::WaitUntil([&] { return !signal.IsQueued(); }));
    LHostLock lock(worker);  // the turn that delivered it is over
  }
}

TEST(UdpPortBatches, ABurstIsDeliveredInOrderOnTheWorkerFromOneWakeUp) {
  LRunLoopThread worker;
  BatchReader reader(worker);
  ASSERT_EQ(reader.port.Open(0, 0), 0);
  reader.Start();
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  constexpr int kBurst = 200;  // more than three batches
  {
    // The worker waits on the lock while the whole burst arrives.
    LHostLock lock(worker);
    SendNumbered(sender, reader.port.BoundPort(), 0, kBurst);
  }
  ASSERT_TRUE(reader.WaitCount(kBurst));
  LHostLock lock(worker);
  for (int k = 0; k < kBurst; ++k) ASSERT_EQ(reader.firsts[static_cast<size_t>(k)], k);
  EXPECT_EQ(reader.off_worker, 0);
  // A wake-up per datagram would make 200; the bound leaves room for one besides the wake-up that
  // finds the burst.
  EXPECT_LE(reader.port.WakeupsForTesting(), 2u);
}

TEST(UdpPortBatches, HoldOffAfterABusyDrainDelaysTheNextReadUnlessOffOrQuiet) {
  struct Case {
    uint32_t hold_off_ms;
    int burst;
    bool next_waits;
  };
  const Case kCases[] = {
      {60000, 10, true},   // busy: the next datagram waits for the hold-off
      {0, 10, false},      // hold-off off
      {60000, 1, false},   // one datagram is no burst: the next is read at once
  };
  // A new worker and port for each case, so that no hold-off carries over from the case before.
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "hold-off " << c.hold_off_ms << ", burst " << c.burst);
    LRunLoopThread worker;
    BatchReader reader(worker);
    ASSERT_EQ(reader.port.Open(0, 0), 0);
    reader.port.SetReceiveHoldOff(c.hold_off_ms);
    reader.Start();
    CUdpRecvSock sender(nullptr, nullptr);
    ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
    {
      // Holding the worker lets the datagrams gather, so they are read in one go. That is what
      // makes ten of them a busy drain.
      LHostLock lock(worker);
      SendNumbered(sender, reader.port.BoundPort(), 0, c.burst);
    }
    ASSERT_TRUE(reader.WaitCount(static_cast<size_t>(c.burst)));
    SendNumbered(sender, reader.port.BoundPort(), c.burst, 1);
    if (c.next_waits) {
      // The hold-off of 60 seconds far outlasts the test, so three further turns suffice to show
      // that the datagram is left waiting: the count stays at 10 instead of reaching 11.
      RunTurns(worker, 3);
      EXPECT_EQ(reader.Count(), static_cast<size_t>(c.burst));
    } else {
      EXPECT_TRUE(reader.WaitCount(static_cast<size_t>(c.burst) + 1));
    }
  }
}

// Steady traffic that comes one datagram at a time: a datagram read within
// the hold-off of the read before it starts the hold-off, so the one after
// it waits; the first after a quiet spell is read at once.
TEST(UdpPortBatches, SingleDatagramsInQuickSuccessionStartTheHoldOff) {
  LRunLoopThread worker;
  BatchReader reader(worker);
  ASSERT_EQ(reader.port.Open(0, 0), 0);
  reader.port.SetReceiveHoldOff(60000);
  reader.Start();
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  SendNumbered(sender, reader.port.BoundPort(), 0, 1);
  // Waiting for each datagram before sending the next keeps them from being read together as a
  // burst. Number 0 is read after quiet, number 1 within 60 seconds of it, which starts the
  // hold-off, so number 2 stays unread and the count remains 2.
  ASSERT_TRUE(reader.WaitCount(1));
  SendNumbered(sender, reader.port.BoundPort(), 1, 1);
  ASSERT_TRUE(reader.WaitCount(2));
  SendNumbered(sender, reader.port.BoundPort(), 2, 1);
  RunTurns(worker, 3);
  EXPECT_EQ(reader.Count(), 2u);
}

TEST(UdpPortBatches, AQueuedReceiveErrorWakesThePortOnce) {
  LRunLoopThread worker;
  Recorder recorder;
  CBsdUDPPort port(&recorder, &worker);
  ASSERT_EQ(port.Open(0, 0), 0);
  ASSERT_TRUE(SetIntOption(port.Descriptor(), IPPROTO_IP, IP_RECVERR, 1));
  CUdpRecvSock closed(nullptr, nullptr);
  ASSERT_EQ(closed.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  const uint16_t nobody_listens = closed.BoundPort();
  closed.Close();
  {
    LHostLock lock(worker);
    port.SendTo(CNetAddr::IPv4(kLoopback, nobody_listens), Bytes("ping"));
  }
  // No receive was started on this port, so the error report has to be taken off the socket
  // without one. The counter belongs to the worker's side and is read under its lock.
  ASSERT_TRUE(testutil::WaitUntil([&] {
    LHostLock lock(worker);
    return port.ReceiveErrorsForTesting() >= 1;
  }));
  RunTurns(worker, 5);  // a report left on the socket would call the port every turn
  LHostLock lock(worker);
  EXPECT_EQ(port.ReceiveErrorsForTesting(), 1u);
  EXPECT_EQ(port.WakeupsForTesting(), 1u);
}

// Sends `total` numbered datagrams, the next from each Sent handler.
class BatchSender : public LHandler {
 public:
  BatchSender(LRunLoopThread& worker, uint16_t to, int total)
      : m_worker(worker), port(this, &worker), m_to(to), m_left(total) {}
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(CUDPPort_Sent)) return LHandler::Handle(in);
    ++sent;
    if (m_left > 0) Next();
    return LMessage::Empty();
  }
  void Next() {
    // The byte lives in the object because the send may still be queued when SendTo returns. It is
    // overwritten only for the next send, which starts from the Sent of the one before.
    m_byte = static_cast<uint8_t>(m_number++);
    --m_left;
    port.SendTo(CNetAddr::IPv4(kLoopback, m_to), {&m_byte, 1});
  }

  LRunLoopThread& m_worker;
  CBsdUDPPort port;
  uint16_t m_to;
  int m_left;
  int m_number = 0;
  uint8_t m_byte = 0;
  std::atomic<int> sent{0};
};

TEST(UdpPortBatches, SendsQueuedInOneTurnAllArriveInOrder) {
  LRunLoopThread worker;
  CUdpRecvSock receiver(nullptr, nullptr);
  ASSERT_EQ(receiver.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  constexpr int kTotal = 150;  // more than two send batches
  BatchSender sender(worker, receiver.BoundPort(), kTotal);
  ASSERT_EQ(sender.port.Open(0, 0), 0);
  {
    LHostLock lock(worker);
    // One call starts the chain: it leaves 149 of the 150, and each Sent takes one more until none
    // is left. It needs the lock because it runs outside the worker.
    sender.Next();
  }
  ASSERT_TRUE(testutil::WaitUntil([&] { return sender.sent.load() == kTotal; }));
  for (int k = 0; k < kTotal; ++k) {
    uint8_t byte = 0;
    CNetAddr source;
    int got = 0;
    // The receiver has no callback, so it is polled: 0 means nothing has come yet, and any other
    // result ends the wait and is checked next.
    ASSERT_TRUE(testutil::WaitUntil([&] { return (got = receiver.RecvFrom(&source, {&byte, 1})) != 0; }));
    ASSERT_EQ(got, 1);
    ASSERT_EQ(byte, static_cast<uint8_t>(k));
  }
}

TEST(UdpReceiveBuffer, DmxSocketsAskFor4MBAndACapIsLoggedOnce) {
  testutil::LogCapture log;
  // The notice is given once per process, so an earlier test that met the cap would otherwise have
  // used it up.
  ResetReceiveBufferLogForTesting();
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  const size_t got = SetDmxReceiveBuffer(fd, 1 << 30);  // more than any system allows
  EXPECT_GT(got, 0u);
  // Linux reports twice the size asked for, so an uncapped request of 1 GiB would read back as 2
  // GiB; anything less shows the cap. The constant is a size_t because 2 << 30 does not fit an
  // int.
  EXPECT_LT(got, size_t{2} << 30);
  SetDmxReceiveBuffer(fd, 1 << 30);
  close(fd);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("net.core.rmem_max"), std::string::npos);

}

int ReceiveBuffer(int fd) {
  int buffer = 0;
  socklen_t length = sizeof buffer;
  return getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, &length) == 0 ? buffer : -1;
}

// Both kinds of DMX socket hold more receive buffer than a socket the system
// makes with its default, and as much as it grants of 4 MB.
TEST(UdpReceiveBuffer, DmxSocketsHoldMoreThanTheSystemDefault) {
  const int plain = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(plain, 0);
  // The default must be read before the request below changes the same socket.
  const int system_default = ReceiveBuffer(plain);
  // What the system grants of 4 MB, asked for outside the code under test.
  const int request = kDmxReceiveBufferBytes;
  ASSERT_EQ(setsockopt(plain, SOL_SOCKET, SO_RCVBUF, &request, sizeof request), 0);
  const int granted = ReceiveBuffer(plain);
  close(plain);
  ASSERT_GT(system_default, 0);
  // A condition on the machine: if its limit were no higher than its default, the comparisons
  // below could not tell a raised buffer from an untouched one.
  ASSERT_GT(granted, system_default);

  LRunLoopThread worker;
  Recorder recorder;
  CBsdUDPPort port(&recorder, &worker);
  ASSERT_EQ(port.Open(0, 0), 0);
  EXPECT_EQ(ReceiveBuffer(port.Descriptor()), granted);
  CUdpRecvSock sock(nullptr, nullptr);
  ASSERT_EQ(sock.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  EXPECT_EQ(ReceiveBuffer(sock.Descriptor()), granted);
}

// --- CUdpRecvSock on the worker -------------------------------------------------

struct HostedReader {
  // Drains its socket from the readable callback until a read finds nothing, which arms the next
  // callback. The fields have no lock of their own: they are touched on the worker or under its
  // lock. The two pointers are filled in after construction, because the socket needs the reader's
  // address first, and must be set before reading is armed.
  LRunLoopThread* worker = nullptr;
  CUdpRecvSock* sock = nullptr;
  std::vector<int> firsts;
  int off_worker = 0;
  static void Callback(void* context, uint32_t kind) {
    auto* self = static_cast<HostedReader*>(context);
    if (kind != CUdpRecvSock::kReadable) return;
    if (!self->worker->IsWorkerThread()) ++self->off_worker;
    uint8_t buffer[16];
    CNetAddr source;
    while (self->sock->RecvFrom(&source, buffer) > 0) self->firsts.push_back(buffer[0]);
  }
};

TEST(UdpRecvSockOnHost, ABurstIsReadOnTheWorkerInOrderAndAnErrorWakesItOnce) {
  LRunLoopThread worker;
  HostedReader reader;
  reader.worker = &worker;
  CUdpRecvSock sock(&worker, &reader, &HostedReader::Callback);
  reader.sock = &sock;
  {
    LHostLock lock(worker);
    ASSERT_EQ(sock.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
    // Makes sure the socket really is read through the worker; otherwise the rest would not
    // exercise that path.
    ASSERT_TRUE(sock.IsReadOnHost());
    uint8_t buffer[16];
    CNetAddr source;
    ASSERT_EQ(sock.RecvFrom(&source, buffer), 0);  // arms reading
  }
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  constexpr int kBurst = 150;
  {
    LHostLock lock(worker);
    SendNumbered(sender, sock.BoundPort(), 0, kBurst);
  }
  ASSERT_TRUE(testutil::WaitUntil([&] {
    LHostLock lock(worker);
    return reader.firsts.size() >= kBurst;
  }));
  {
    LHostLock lock(worker);
    for (int k = 0; k < kBurst; ++k) ASSERT_EQ(reader.firsts[static_cast<size_t>(k)], k);
    EXPECT_EQ(reader.off_worker, 0);
    EXPECT_LE(sock.WakeupsForTesting(), 2u);
  }

  // An error report: read off the socket from at most one wake-up (none when
  // the read after the hold-off meets it first), and never again.
  uint64_t wakeups;
  {
    LHostLock lock(worker);
    ASSERT_TRUE(SetIntOption(sock.Descriptor(), IPPROTO_IP, IP_RECVERR, 1));
    CUdpRecvSock closed(nullptr, nullptr);
    ASSERT_EQ(closed.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
    const uint16_t nobody_listens = closed.BoundPort();
    closed.Close();
    // The baseline is taken before the send, with the worker held, so a wake-up caused by the
    // error is sure to be counted after it.
    wakeups = sock.WakeupsForTesting();
    ASSERT_EQ(sock.SendTo(CNetAddr::IPv4(kLoopback, nobody_listens), Bytes("ping")), 4);
  }
  ASSERT_TRUE(testutil::WaitUntil([&] {
    LHostLock lock(worker);
    return sock.ReceiveErrorsForTesting() >= 1;
  }));
  uint64_t after_error;
  {
    LHostLock lock(worker);
    after_error = sock.WakeupsForTesting();
    EXPECT_LE(after_error, wakeups + 1);
  }
  RunTurns(worker, 5);
  LHostLock lock(worker);
  EXPECT_EQ(sock.ReceiveErrorsForTesting(), 1u);
  // A report left on the socket would keep it readable and wake the worker again during the five
  // turns, so both counters must stand still.
  EXPECT_EQ(sock.WakeupsForTesting(), after_error);
  sock.Close();
}

// A batch short of the slots emptied the socket: the read after it answers
// 0 without asking the system, and what came meanwhile follows with the next
// readiness callback.
TEST(UdpRecvSockOnHost, TheEndOfAShortBatchAnswersNothingAndLaterDatagramsFollow) {
  LRunLoopThread worker;
  std::atomic<int> callbacks{0};
  CUdpRecvSock sock(&worker, &callbacks, [](void* context, uint32_t kind) {
    if (kind == CUdpRecvSock::kReadable) ++*static_cast<std::atomic<int>*>(context);
  });
  CUdpRecvSock sender(nullptr, nullptr);
  ASSERT_EQ(sender.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
  uint8_t buffer[16];
  CNetAddr source;
  // Asks the kernel directly whether a datagram is waiting, for up to 10 seconds, without reading
  // through the socket object and so without disturbing the state under test.
  const auto arrived = [&] {
    pollfd ready{sock.Descriptor(), POLLIN, 0};
    return poll(&ready, 1, 10000) == 1;
  };
  int before;
  {
    LHostLock lock(worker);
    ASSERT_EQ(sock.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
    ASSERT_TRUE(sock.IsReadOnHost());
    SendNumbered(sender, sock.BoundPort(), 1, 1);
    ASSERT_TRUE(arrived());
    ASSERT_EQ(sock.RecvFrom(&source, buffer), 1);
    EXPECT_EQ(buffer[0], 1);
    SendNumbered(sender, sock.BoundPort(), 2, 1);
    ASSERT_TRUE(arrived());
    // Datagram 2 is already in the socket, as the poll has just shown, yet the answer is 0: the
    // first read fetched a batch holding one datagram, and this call only reports that batch's
    // end.
    EXPECT_EQ(sock.RecvFrom(&source, buffer), 0);
    // Taken while the worker is still held, so the callback for datagram 2 cannot be included in
    // it. The callback only counts and reads nothing, which leaves the datagram for the read
    // below.
    before = callbacks.load();
  }
  ASSERT_TRUE(testutil::WaitUntil([&] { return callbacks.load() > before; }));
  LHostLock lock(worker);
  ASSERT_EQ(sock.RecvFrom(&source, buffer), 1);
  EXPECT_EQ(buffer[0], 2);
  sock.Close();
}

}  // namespace

}  // namespace udp_port_test
