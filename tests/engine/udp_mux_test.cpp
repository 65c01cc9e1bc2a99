/*
 * Exercises the framed link between a client and the UDP sharing server, then the server itself.
 * The link tests hold one end of a socket pair and feed or inspect raw bytes, so they fix the wire
 * layout and the handling of partial reads, a full ring and a closed peer. The server tests run a
 * real server in this process, attach clients at its rendezvous and use a plain UDP socket as the
 * remote party. Results of 0 mean nothing now and negative ones an error, which is why the helpers
 * poll until the result is not 0.
 */
#include "engine/udp_mux.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log.h"
#include "tests/engine/socket_test_util.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
// The user id the child process switches to; the refusal test looks for the same number in the
// log.
constexpr int kNobody = 65534;

// A connected pair: `link` frames over one end, the test reads and writes
// raw bytes on `peer`.
struct LinkPair {
  // Set to -1 once a test has closed it, so that the destructor cannot close a descriptor number
  // reused in the meantime.
  int peer = -1;
  CUdpMuxLink link{nullptr, nullptr};
  LinkPair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    link.Sock().Adopt(fds[0]);
    peer = fds[1];
  }
  ~LinkPair() { close(peer); }
  void PeerWrite(const std::vector<uint8_t>& bytes) const {
    ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

// The terminating zero is left out: "DMX" gives 3 bytes. The span refers to the text and does not
// copy it.
std::span<const uint8_t> Bytes(const char* text) {
  return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

TEST(UdpMuxLink, MessageIsFramedBigEndian) {
  LinkPair pair;
  // The result counts the payload alone: 3, although 4 + 2 + 2 + 3 = 11 bytes go over the wire.
  ASSERT_EQ(pair.link.WriteFramed(CNetAddr::IPv4(0x0A000102, 6454), Bytes("DMX")), 3);
  const uint8_t kExpected[] = {
      0x0A, 0x00, 0x01, 0x02,  // 10.0.1.2
      0x19, 0x36,              // port 6454
      0x00, 0x03,              // payload length
      'D',  'M',  'X',
  };
  // One byte larger than expected, so that a surplus byte would show in the length read.
  uint8_t got[sizeof kExpected + 1];
  ASSERT_EQ(read(pair.peer, got, sizeof got), static_cast<ssize_t>(sizeof kExpected));
  EXPECT_EQ(std::memcmp(got, kExpected, sizeof kExpected), 0);
  EXPECT_EQ(pair.link.WriteFramed(CNetAddr::IPv4(0x0A000102, 6454), {}), 0);  // nothing written for n = 0
  EXPECT_EQ(pair.link.QueuedBytes(), 0u);
}

TEST(UdpMuxLink, ReadKeepsPartialMessagesAndSkipsEmptyOnes) {
  LinkPair pair;
  CNetAddr address;
  std::span<const uint8_t> payload;
  EXPECT_EQ(pair.link.ReadFramed(&address, &payload), 0);
  pair.PeerWrite({
      0x7F, 0x00, 0x00, 0x01, 0x00, 0x50, 0x00, 0x00,  // an empty message: skipped
      0xC0, 0xA8, 0x00, 0x05, 0x19,                    // 192.168.0.5, half of the port
  });
  // Five of the eight header bytes are there, so the length is not known yet.
  EXPECT_EQ(pair.link.ReadFramed(&address, &payload), 0);
  // Completes the header: port 0x1936 is 6454 and the length is 4. Two payload bytes are still to
  // come.
  pair.PeerWrite({0x36, 0x00, 0x04, 'a', 'b'});
  EXPECT_EQ(pair.link.ReadFramed(&address, &payload), 0);
  // One write ends the first message and carries a whole second one, so the link must keep what
  // follows "abcd" for later.
  pair.PeerWrite({'c', 'd', 0x01, 0x02, 0x03, 0x04, 0x00, 0x01, 0x00, 0x01, 'z'});
  ASSERT_EQ(pair.link.ReadFramed(&address, &payload), 4);
  EXPECT_TRUE(address.Equals(CNetAddr::IPv4(0xC0A80005, 6454)));
  EXPECT_EQ(std::string(payload.begin(), payload.end()), "abcd");
  // Not consumed: the same message again.
  EXPECT_EQ(pair.link.ReadFramed(&address, &payload), 4);
  pair.link.Consume();
  ASSERT_EQ(pair.link.ReadFramed(&address, &payload), 1);
  EXPECT_TRUE(address.Equals(CNetAddr::IPv4(0x01020304, 1)));
  pair.link.Consume();
  close(pair.peer);
  pair.peer = -1;
  EXPECT_LT(pair.link.ReadFramed(&address, &payload), 0);  // end of stream
}

TEST(UdpMuxLink, FullRingDropsForThisLinkOnlyAndABrokenStreamIsAnError) {
  LinkPair pair;
  // With its 8 header bytes each message takes 2008 bytes of the ring.
  const std::vector<uint8_t> datagram(2000, 0x55);
  int queued = 0;
  int dropped = 0;
  // The peer reads nothing: the socket buffer fills, then the ring.
  for (int i = 0; i < 2000 && dropped == 0; ++i) {
    // A positive result means the message was taken, 0 that it was dropped for lack of room;
    // neither breaks the link.
    const int result = pair.link.WriteFramed(CNetAddr::IPv4(kLoopback, 6454), datagram);
    ASSERT_GE(result, 0);
    (result > 0 ? queued : dropped)++;
  }
  EXPECT_EQ(dropped, 1);
  // A message is dropped when less than its full 2008 bytes are free, so the ring must hold more
  // than its size minus 2008.
  EXPECT_GT(pair.link.QueuedBytes(), CUdpMuxLink::kRingBytes - 2008);
  EXPECT_LE(pair.link.QueuedBytes(), CUdpMuxLink::kRingBytes);
  close(pair.peer);
  pair.peer = -1;
  EXPECT_LT(pair.link.WriteFramed(CNetAddr::IPv4(kLoopback, 6454), datagram), 0);
}

// --- The server, in this process, on a rendezvous and a port of its own ---

std::string TestRendezvous(const char* what) {
  // The process id keeps test runs side by side apart, and the suffix keeps the tests of one run
  // apart.
  return "quorvane-udpmux-test-" + std::to_string(getpid()) + "-" + what;
}

struct Probe {
  CUdpRecvSock sock{nullptr, nullptr};
  // Port 0 lets the system choose a free port. There is no readiness callback, so Receive polls.
  Probe() { EXPECT_EQ(sock.Open(0, 0, 0, false), 0); }
  CNetAddr Address() const { return CNetAddr::IPv4(kLoopback, sock.BoundPort()); }
  // One datagram, or -1 after the patience.
  int Receive(CNetAddr* source, std::span<uint8_t> buffer) {
    int got = 0;
    // An error ends the wait as well as a datagram does, and its negative result is passed on.
    testutil::WaitUntil([&] { return (got = sock.RecvFrom(source, buffer)) != 0; });
    return got == 0 ? -1 : got;
  }
};

// A client connected straight to the server's rendezvous.
struct RawClient {
  CUdpMuxLink link{nullptr, nullptr};
  explicit RawClient(const std::string& rendezvous) { EXPECT_EQ(link.Sock().Connect(rendezvous), 0); }
  int Read(CNetAddr* address, std::vector<uint8_t>* out) {
    std::span<const uint8_t> payload;
    int got = 0;
    testutil::WaitUntil([&] { return (got = link.ReadFramed(address, &payload)) != 0; });
    if (got > 0) {
      // Copied out before Consume, which gives up the message the span refers to.
      out->assign(payload.begin(), payload.end());
      link.Consume();
    }
    return got;
  }
};

TEST(UdpMuxServer, RelaysBothWaysAndCutsLongDatagrams) {
  CUdpMuxServer server({0, TestRendezvous("relay")});
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(server.IsServing());
  const uint16_t port = server.BoundPort();
  RawClient a(TestRendezvous("relay"));
  RawClient b(TestRendezvous("relay"));
  // Without this wait a datagram could arrive before both links exist, and one client would miss
  // it.
  ASSERT_TRUE(testutil::WaitUntil([&] { return server.LinkCount() == 2; }));

  Probe probe;
  ASSERT_EQ(a.link.WriteFramed(probe.Address(), Bytes("from a")), 6);
  uint8_t buffer[4096];
  CNetAddr source;
  ASSERT_EQ(probe.Receive(&source, buffer), 6);
  EXPECT_EQ(source.port, port);  // leaves from the shared port

  const std::vector<uint8_t> long_datagram(3000, 0xAA);
  for (size_t length : {size_t{7}, long_datagram.size()}) {
    ASSERT_EQ(probe.sock.SendTo(CNetAddr::IPv4(kLoopback, port), {long_datagram.data(), length}),
              static_cast<int>(length));
    // The 7 bytes arrive whole; the 3000 arrive cut to kDatagramBytes if that is less.
    const size_t expected = std::min<size_t>(length, CUdpMuxServer::kDatagramBytes);
    // A datagram from the network goes to both clients, with the sender's address in the frame.
    for (RawClient* client : {&a, &b}) {
      std::vector<uint8_t> got;
      CNetAddr from;
      ASSERT_EQ(client->Read(&from, &got), static_cast<int>(expected));
      EXPECT_TRUE(from.Equals(probe.Address()));
    }
  }
}

TEST(UdpMuxServer, EmptyMessageFromAClientDoesNotStallItsLink) {
  CUdpMuxServer server({0, TestRendezvous("empty")});
  ASSERT_TRUE(server.Start());
  RawClient client(TestRendezvous("empty"));
  Probe probe;
  const uint16_t to = probe.sock.BoundPort();
  const std::vector<uint8_t> raw = {
      0x7F, 0x00, 0x00, 0x01, static_cast<uint8_t>(to >> 8), static_cast<uint8_t>(to), 0x00, 0x00,  // n = 0
      0x7F, 0x00, 0x00, 0x01, static_cast<uint8_t>(to >> 8), static_cast<uint8_t>(to), 0x00, 0x02, 'o', 'k',
  };
  // Sent past the framing, because WriteFramed writes nothing for an empty payload and could not
  // produce this message.
  ASSERT_EQ(client.link.Sock().Send(raw), static_cast<int>(raw.size()));
  uint8_t buffer[16];
  CNetAddr source;
  ASSERT_EQ(probe.Receive(&source, buffer), 2);
  EXPECT_EQ(std::memcmp(buffer, "ok", 2), 0);
}

TEST(UdpMuxServer, BrokenClientIsRemovedWithoutDisturbingTheOthers) {
  CUdpMuxServer server({0, TestRendezvous("broken")});
  ASSERT_TRUE(server.Start());
  // On the heap so that it can hang up in the middle of the test.
  auto gone = std::make_unique<RawClient>(TestRendezvous("broken"));
  RawClient stays(TestRendezvous("broken"));
  ASSERT_TRUE(testutil::WaitUntil([&] { return server.LinkCount() == 2; }));
  gone.reset();
  ASSERT_TRUE(testutil::WaitUntil([&] { return server.LinkCount() == 1; }));
  Probe probe;
  ASSERT_EQ(probe.sock.SendTo(CNetAddr::IPv4(kLoopback, server.BoundPort()), Bytes("still")), 5);
  std::vector<uint8_t> got;
  CNetAddr from;
  EXPECT_EQ(stays.Read(&from, &got), 5);
}

TEST(UdpMuxServer, SecondServerCannotTakeAHeldRendezvousOrPort) {
  CUdpMuxServer first({0, TestRendezvous("held")});
  ASSERT_TRUE(first.Start());
  // Port 0 cannot clash, so a failure here comes from the name; the next server has a name of its
  // own and clashes on the port.
  CUdpMuxServer same_name({0, TestRendezvous("held")});
  EXPECT_FALSE(same_name.Start());
  CUdpMuxServer same_port({first.BoundPort(), TestRendezvous("other")});
  EXPECT_FALSE(same_port.Start());
  first.Stop();
  EXPECT_FALSE(first.IsServing());
  // Stop has released the name, and a server whose first Start failed can be started again.
  EXPECT_TRUE(same_name.Start());
}

// A process of another user connects and writes; the server must close the
// connection without relaying anything.
TEST(UdpMuxServer, RefusesAClientOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a child as another user";
  CUdpMuxServer server({0, TestRendezvous("foreign-client")});
  ASSERT_TRUE(server.Start());
  Probe probe;
  const uint16_t to = probe.sock.BoundPort();
  std::vector<std::string> log;
  SetLogSinkForTesting([&](std::string_view line) { log.emplace_back(line); });

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = TestRendezvous("foreign-client");
  // The path's first byte stays zero, which on Linux puts the name in the abstract namespace.
  // Every byte within the length belongs to such a name, so the length ends right after it,
  // without padding.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  // Built before the fork, like the address, so that the child has nothing left to prepare.
  const uint8_t message[] = {0x7F, 0x00, 0x00, 0x01, static_cast<uint8_t>(to >> 8), static_cast<uint8_t>(to),
                             0x00, 0x01, 'x'};
  const pid_t child = fork();
  if (child == 0) {
    // Only system calls from here on.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(testutil::kCannotSwitchUser);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(2);
    if (write(fd, message, sizeof message) != static_cast<ssize_t>(sizeof message)) _exit(3);
    char byte;
    const ssize_t got = read(fd, &byte, 1);  // the server hangs up (a reset: our bytes were never read)
    // Exit codes tell the failures apart: 2 no connection, 3 a short write, 4 no hang-up by the
    // server.
    _exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 4);
  }
  ASSERT_GT(child, 0);
  const int code = testutil::WaitChild(child);
  // Reset before the skip below can return, since the sink refers to the local log.
  SetLogSinkForTesting({});
  if (code == testutil::kCannotSwitchUser) GTEST_SKIP() << "may not switch user here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(server.LinkCount(), 0u);
  uint8_t buffer[8];
  CNetAddr source;
  EXPECT_EQ(probe.sock.RecvFrom(&source, buffer), 0);  // nothing was relayed
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("user 65534"), std::string::npos);
}

}  // namespace
