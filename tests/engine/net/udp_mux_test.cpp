#include "engine/net/udp_mux.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace udp_mux_test {

namespace {

using Family = CUdpRecvSock::Family;
using PortSharing = CUdpRecvSock::PortSharing;
constexpr uint32_t kNoScope = CUdpRecvSock::kNoScope;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kNobody = 65534;

// A connected pair: `link` frames over one end, the test reads and writes
// raw bytes on `peer`.
struct LinkPair {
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

std::span<const uint8_t> Bytes(const char* text) {
  return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

// A message or ring record from 127.0.0.1:6454 whose header says `length`
// bytes, followed by `payload_bytes` bytes.
std::vector<uint8_t> Record(uint32_t length, uint32_t payload_bytes) {
  std::vector<uint8_t> bytes = {
      0x7F, 0x00, 0x00, 0x01,  // 127.0.0.1
      0x19, 0x36,              // port 6454
      static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
  };
  bytes.resize(bytes.size() + payload_bytes, 0x5A);
  return bytes;
}

TEST(UdpMuxLink, MessageIsFramedBigEndian) {
  LinkPair pair;
  ASSERT_EQ(pair.link.WriteFramed(CNetAddr::IPv4(0x0A000102, 6454), Bytes("DMX")), 3);
  const uint8_t kExpected[] = {
      0x0A, 0x00, 0x01, 0x02,  // 10.0.1.2
      0x19, 0x36,              // port 6454
      0x00, 0x03,              // payload length
      'D',  'M',  'X',
  };
  uint8_t got[sizeof kExpected + 1];
  ASSERT_EQ(read(pair.peer, got, sizeof got), static_cast<ssize_t>(sizeof kExpected));
  EXPECT_EQ(std::memcmp(got, kExpected, sizeof kExpected), 0);
  EXPECT_EQ(pair.link.WriteFramed(CNetAddr::IPv4(0x0A000102, 6454), {}),
            0);  // nothing written for n = 0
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
  EXPECT_EQ(pair.link.ReadFramed(&address, &payload), 0);
  pair.PeerWrite({0x36, 0x00, 0x04, 'a', 'b'});
  EXPECT_EQ(pair.link.ReadFramed(&address, &payload), 0);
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
  const std::vector<uint8_t> datagram(2000, 0x55);
  int queued = 0;
  int dropped = 0;
  // The peer reads nothing: the socket buffer fills, then the ring.
  const int attempts = static_cast<int>(CUdpMuxLink::kRingBytes / 2000) + 2000;
  for (int i = 0; i < attempts && dropped == 0; ++i) {
    const int result = pair.link.WriteFramed(CNetAddr::IPv4(kLoopback, 6454), datagram);
    ASSERT_GE(result, 0);
    (result > 0 ? queued : dropped)++;
  }
  EXPECT_EQ(dropped, 1);
  EXPECT_GT(pair.link.QueuedBytes(), CUdpMuxLink::kRingBytes - 2008);
  EXPECT_LE(pair.link.QueuedBytes(), CUdpMuxLink::kRingBytes);
  close(pair.peer);
  pair.peer = -1;
  EXPECT_LT(pair.link.WriteFramed(CNetAddr::IPv4(kLoopback, 6454), datagram), 0);
}

// The stream comes from another process: a message longer than the reader
// allows or a stream that ends inside a message is garbled, and stays so;
// a stream that ends between messages has simply ended.
TEST(UdpMuxLink, ShortOrOversizedStreamIsGarbledAndACleanEndIsNot) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool peer_closes;
    int expected;
  };
  const Case cases[] = {
      {"longest allowed message", Record(kUdpMuxDatagramBytes, kUdpMuxDatagramBytes), false,
       static_cast<int>(kUdpMuxDatagramBytes)},
      {"one byte longer than allowed", Record(kUdpMuxDatagramBytes + 1, 0), false,
       CUdpMuxLink::kReadGarbled},
      {"longest length the header holds", Record(0xFFFF, 0), false, CUdpMuxLink::kReadGarbled},
      {"ends inside a header", {0x7F, 0x00, 0x00}, true, CUdpMuxLink::kReadGarbled},
      {"ends inside a payload", Record(4, 2), true, CUdpMuxLink::kReadGarbled},
      {"ends between messages", {}, true, CUdpMuxLink::kReadClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkPair pair;
    pair.link.SetMaxPayload(kUdpMuxDatagramBytes);
    if (!c.bytes.empty()) pair.PeerWrite(c.bytes);
    if (c.peer_closes) {
      close(pair.peer);
      pair.peer = -1;
    }
    CNetAddr address;
    std::span<const uint8_t> payload;
    EXPECT_EQ(pair.link.ReadFramed(&address, &payload), c.expected);
    if (c.expected > 0) {
      EXPECT_EQ(payload.size(), static_cast<size_t>(c.expected));
      pair.link.Consume();
    } else {
      EXPECT_EQ(pair.link.ReadFramed(&address, &payload), c.expected);  // and stays so
    }
  }
}

// --- The shared ring --------------------------------------------------------

// A writer's ring and a reader's mapping of the same memory, as the server
// and a client hold them.
struct RingPair {
  CUdpMuxRing writer;
  CUdpMuxRing reader;
  RingPair() {
    EXPECT_TRUE(writer.Create());
    EXPECT_TRUE(reader.Attach(dup(writer.Descriptor())));
  }
  // Writes `raw` into the data as the writer would, at its position.
  void WriteRaw(uint64_t at, const std::vector<uint8_t>& raw) {
    for (size_t k = 0; k < raw.size(); ++k)
      writer.DataForTesting()[(at + k) % CUdpMuxRing::kDataBytes] = raw[k];
  }
};


TEST(UdpMuxRing, RecordsCrossInOrderOverTheWrapAndAFullRingDropsUntilRead) {
  RingPair pair;
  // Just before the end of the data, so that records wrap around it.
  const uint64_t start = uint64_t{CUdpMuxRing::kDataBytes} * 3 - 700;
  pair.writer.SetWriterPositionForTesting(start);
  pair.reader.SetReaderPositionForTesting(start);
  const CNetAddr from = CNetAddr::IPv4(0x0A000102, 6454);
  std::vector<uint8_t> datagram(638);
  int put = 0;
  for (; put < 100000; ++put) {
    datagram[0] = static_cast<uint8_t>(put);
    if (!pair.writer.Put(from, datagram)) break;
  }
  EXPECT_EQ(put, static_cast<int>(CUdpMuxRing::kDataBytes / (638 + 8)));
  EXPECT_FALSE(pair.writer.IsBroken());
  uint8_t buffer[2048];
  CNetAddr source;
  EXPECT_EQ(pair.reader.Take(&source, buffer), 0);  // nothing published yet
  pair.writer.Publish();
  for (int k = 0; k < put; ++k) {
    ASSERT_EQ(pair.reader.Take(&source, buffer), 638);
    ASSERT_EQ(buffer[0], static_cast<uint8_t>(k));
  }
  EXPECT_TRUE(source.Equals(from));
  EXPECT_EQ(pair.reader.Take(&source, buffer), 0);
  // What was read is free again, all of it, with no wake asked for.
  int again = 0;
  while (again < 100000 && pair.writer.Put(from, datagram)) ++again;
  EXPECT_EQ(again, put);
  pair.writer.Publish();
  while (pair.reader.Take(&source, buffer) > 0) {
  }
  // A short buffer gets the datagram cut.
  ASSERT_TRUE(pair.writer.Put(from, datagram));
  pair.writer.Publish();
  EXPECT_EQ(pair.reader.Take(&source, {buffer, 10}), 10);
  EXPECT_EQ(pair.reader.Take(&source, buffer), 0);
  EXPECT_FALSE(pair.writer.Put(from, {}));  // nothing to relay
}

// One wake byte per batch, and only for a reader about to sleep.
TEST(UdpMuxRing, WriterWakesOnlyAReaderThatAskedAndOnlyOnce) {
  RingPair pair;
  const CNetAddr from = CNetAddr::IPv4(kLoopback, 1);
  EXPECT_FALSE(pair.writer.Publish());  // nothing new
  ASSERT_TRUE(pair.writer.Put(from, Bytes("a")));
  EXPECT_FALSE(pair.writer.Publish());  // the reader did not ask
  EXPECT_FALSE(pair.reader.AskWake());  // a record waits: no sleeping
  uint8_t buffer[8];
  CNetAddr source;
  ASSERT_EQ(pair.reader.Take(&source, buffer), 1);
  EXPECT_TRUE(pair.reader.AskWake());
  ASSERT_TRUE(pair.writer.Put(from, Bytes("b")));
  EXPECT_TRUE(pair.writer.Publish());
  ASSERT_TRUE(pair.writer.Put(from, Bytes("c")));
  EXPECT_FALSE(pair.writer.Publish());  // woken already
}

// The other process may write anything into the ring: a position or record
// it cannot have published is garbled, and stays so.
TEST(UdpMuxRing, ImpossiblePositionsAndRecordsAreGarbled) {
  constexpr uint64_t kData = CUdpMuxRing::kDataBytes;
  struct Case {
    const char* what;
    std::vector<uint8_t> raw;
    uint64_t head;  // the writer's published position
    int expected;
    uint64_t reader = 0;
  };
  const Case cases[] = {
      {"longest datagram", Record(kUdpMuxDatagramBytes, kUdpMuxDatagramBytes),
       8 + kUdpMuxDatagramBytes, static_cast<int>(kUdpMuxDatagramBytes)},
      {"one byte longer", Record(kUdpMuxDatagramBytes + 1, kUdpMuxDatagramBytes + 1),
       9 + kUdpMuxDatagramBytes, CUdpMuxRing::kGarbled},
      {"empty record", Record(0, 0), 8, CUdpMuxRing::kGarbled},
      {"record past the published end", Record(4, 4), 10, CUdpMuxRing::kGarbled},
      {"position inside a header", Record(4, 4), 5, CUdpMuxRing::kGarbled},
      {"position more than the ring ahead", Record(4, 4), kData + 1, CUdpMuxRing::kGarbled},
      {"position behind the reader", Record(4, 4), 8, CUdpMuxRing::kGarbled, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RingPair pair;
    pair.WriteRaw(0, c.raw);
    pair.writer.SetWriterPositionForTesting(c.head);
    pair.reader.SetReaderPositionForTesting(c.reader);
    uint8_t buffer[4096];
    CNetAddr source;
    EXPECT_EQ(pair.reader.Take(&source, buffer), c.expected);
    if (c.expected < 0) {
      EXPECT_EQ(pair.reader.Take(&source, buffer), c.expected);
    }
  }
}

// Likewise the writer: a reader position it never reached breaks the ring
// when the writer next needs room, instead of overwriting anything.
TEST(UdpMuxRing, ReaderPositionAheadOfTheWriterBreaksTheRing) {
  RingPair pair;
  pair.reader.SetReaderPositionForTesting(uint64_t{CUdpMuxRing::kDataBytes} * 5);
  const std::vector<uint8_t> datagram(2000, 1);
  int put = 0;
  while (put < 10000 && pair.writer.Put(CNetAddr::IPv4(kLoopback, 1), datagram)) ++put;
  EXPECT_EQ(put, static_cast<int>(CUdpMuxRing::kDataBytes / 2008));
  EXPECT_TRUE(pair.writer.IsBroken());
}

TEST(UdpMuxRing, ReaderMapsOnlyASealedMemfdOfTheRingsSize) {
  const auto memfd = [](size_t bytes, unsigned seals) {
    const int fd = memfd_create("test-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(bytes)), 0);
    if (seals) {
      EXPECT_EQ(fcntl(fd, F_ADD_SEALS, seals), 0);
    }
    return fd;
  };
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  close(pipe_ends[1]);
  struct Case {
    const char* what;
    int fd;
    bool mapped;
  };
  const Case cases[] = {
      {"sealed ring", memfd(CUdpMuxRing::kMapBytes, F_SEAL_SHRINK | F_SEAL_GROW), true},
      {"not sealed: could shrink under the reader", memfd(CUdpMuxRing::kMapBytes, 0), false},
      {"sealed, but short", memfd(CUdpMuxRing::kMapBytes - 4096, F_SEAL_SHRINK), false},
      {"a pipe", pipe_ends[0], false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUdpMuxRing reader;
    EXPECT_EQ(reader.Attach(c.fd), c.mapped);
    EXPECT_EQ(reader.IsMapped(), c.mapped);
    EXPECT_EQ(fcntl(c.fd, F_GETFD), -1);  // taken over either way
  }
}

// --- The server, in this process, on a rendezvous and a port of its own ---

std::string TestRendezvous(const char* what) {
  return "quorvane-udpmux-test-" + std::to_string(getpid()) + "-" + what;
}

struct Probe {
  CUdpRecvSock sock{nullptr, nullptr};
  Probe() { EXPECT_EQ(sock.Open(0, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0); }
  CNetAddr Address() const { return CNetAddr::IPv4(kLoopback, sock.BoundPort()); }
  // One datagram, or -1 after the patience.
  int Receive(CNetAddr* source, std::span<uint8_t> buffer) {
    int got = 0;
    testutil::WaitUntil([&] { return (got = sock.RecvFrom(source, buffer)) != 0; });
    return got == 0 ? -1 : got;
  }
};

// A client connected straight to the server's rendezvous.
struct RawClient {
  CUdpMuxClient link{nullptr, nullptr, nullptr};
  explicit RawClient(const std::string& rendezvous) {
    EXPECT_EQ(link.Sock().Connect(rendezvous), 0);
  }
  int Read(CNetAddr* address, std::vector<uint8_t>* out) {
    uint8_t buffer[4096];
    int got = 0;
    testutil::WaitUntil([&] { return (got = link.Read(address, buffer)) != 0; });
    if (got > 0) out->assign(buffer, buffer + got);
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
    const size_t expected = std::min<size_t>(length, CUdpMuxServer::kDatagramBytes);
    for (RawClient* client : {&a, &b}) {
      std::vector<uint8_t> got;
      CNetAddr from;
      ASSERT_EQ(client->Read(&from, &got), static_cast<int>(expected));
      EXPECT_TRUE(from.Equals(probe.Address()));
    }
  }
}

// A server whose port's reads are handed over to the test, which reads the
// port through a descriptor of its own and relays each datagram as the
// port's owner does.
struct OwnerReading {
  explicit OwnerReading(const char* name) : server({0, TestRendezvous(name)}) {}
  ~OwnerReading() {
    if (port_fd >= 0) close(port_fd);
  }
  bool Start() {
    if (!server.Start() || !server.HandOverReading()) return false;
    port_fd = server.DuplicatePort();
    return port_fd >= 0 && in.Allocate();
  }
  // Sends `datagram` from `probe` to the port, reads it and relays it.
  void Relay(Probe& probe, std::span<const uint8_t> datagram, size_t* largest, bool* own_woken) {
    ASSERT_EQ(probe.sock.SendTo(CNetAddr::IPv4(kLoopback, server.BoundPort()), datagram),
              static_cast<int>(datagram.size()));
    ASSERT_TRUE(testutil::WaitUntil([&] { return in.Read(port_fd) > 0; }));
    ASSERT_TRUE(server.RelayBatch(in, largest, own_woken));
  }
  CUdpMuxServer server;
  int port_fd = -1;
  CUdpReceiveSlots in;
};

// With the port's reads handed over, a batch its owner relays reaches every
// connection, one whose connect has returned but which the server's loop has
// not taken on yet included; the loop itself no longer reads the port.
TEST(UdpMuxServer, BatchTheOwnerRelaysReachesAConnectionTheLoopHasNotTakenOn) {
  OwnerReading owner("owner");
  ASSERT_TRUE(owner.Start());
  Probe probe;
  std::unique_ptr<RawClient> late;
  {
    LHostLock lock(owner.server.LoopForTesting());
    late = std::make_unique<RawClient>(TestRendezvous("owner"));
    size_t largest = 0;
    bool own_woken = false;
    ASSERT_NO_FATAL_FAILURE(owner.Relay(probe, Bytes("after"), &largest, &own_woken));
    EXPECT_EQ(largest, 5u);
    EXPECT_FALSE(own_woken);  // no connection is the owner's own
  }
  std::vector<uint8_t> got;
  CNetAddr from;
  ASSERT_EQ(late->Read(&from, &got), 5);
  EXPECT_TRUE(from.Equals(probe.Address()));
  EXPECT_EQ(owner.server.PortWakeupsForTesting(), 0u);
}

// The owner's relays keep what they relay rather than asking the listener
// after every batch: a connection taken on later gets what was kept first,
// in order and once. The listener is asked when the keep is full, whether a
// connection waits or not; after that answer the keep starts again, so a
// connection made later gets nothing from before the answer.
TEST(UdpMuxServer, OwnerRelaysAskTheListenerOnlyOnceTheirKeepIsFull) {
  OwnerReading owner("keep");
  ASSERT_TRUE(owner.Start());
  CUdpMuxServer& server = owner.server;
  Probe probe;
  // Datagram k: 1000 bytes, k in the first; 16 of them fill the keep.
  constexpr size_t kBytes = 1000;
  constexpr uint8_t kFill = CUdpMuxServer::kRecentBytes / (kBytes + 8);
  static_assert(kFill == 16);
  uint8_t next = 0;
  auto relay = [&](int count) {
    for (int n = 0; n < count; ++n) {
      std::vector<uint8_t> datagram(kBytes, 0x55);
      datagram[0] = next++;
      size_t largest = 0;
      bool own_woken = false;
      ASSERT_NO_FATAL_FAILURE(owner.Relay(probe, datagram, &largest, &own_woken));
    }
  };
  auto expect_from = [](RawClient& client, uint8_t first, uint8_t last) {
    for (int k = first; k <= last; ++k) {
      std::vector<uint8_t> got;
      CNetAddr from;
      ASSERT_EQ(client.Read(&from, &got), static_cast<int>(kBytes)) << k;
      ASSERT_EQ(got[0], k);
    }
  };

  {
    // The loop, late on a loaded machine, would otherwise look at the
    // listener's empty queue in between and empty the keep by itself.
    LHostLock lock(server.LoopForTesting());
    relay(kFill);  // 0 to 15, kept
    EXPECT_EQ(server.ListenerChecksForTesting(), 0u);
    relay(1);  // 16: no room; nobody waits, so the keep starts again
    EXPECT_EQ(server.ListenerChecksForTesting(), 1u);
  }
  std::unique_ptr<RawClient> early;
  {
    LHostLock lock(server.LoopForTesting());  // the loop takes no connection on
    early = std::make_unique<RawClient>(TestRendezvous("keep"));
    relay(1);  // 17, kept for it
  }
  ASSERT_TRUE(testutil::WaitUntil([&] { return server.LinkCount() == 1; }));
  std::unique_ptr<RawClient> late;
  {
    LHostLock lock(server.LoopForTesting());
    late = std::make_unique<RawClient>(TestRendezvous("keep"));
    relay(kFill);  // 18 to 33, kept
    relay(1);      // 34: no room; the waiting connection is taken on first
    EXPECT_EQ(server.ListenerChecksForTesting(), 2u);
    EXPECT_EQ(server.LinkCount(), 2u);
  }
  expect_from(*early, 17, 34);
  expect_from(*late, 18, 34);
}

TEST(UdpMuxServer, EmptyMessageFromAClientDoesNotStallItsLink) {
  CUdpMuxServer server({0, TestRendezvous("empty")});
  ASSERT_TRUE(server.Start());
  RawClient client(TestRendezvous("empty"));
  Probe probe;
  const uint16_t to = probe.sock.BoundPort();
  const std::vector<uint8_t> raw = {
      0x7F, 0x00, 0x00, 0x01, static_cast<uint8_t>(to >> 8), static_cast<uint8_t>(to),
      0x00, 0x00,  // n = 0
      0x7F, 0x00, 0x00, 0x01, static_cast<uint8_t>(to >> 8), static_cast<uint8_t>(to),
      0x00, 0x02, 'o',  'k',
  };
  ASSERT_EQ(client.link.Sock().Send(raw), static_cast<int>(raw.size()));
  uint8_t buffer[16];
  CNetAddr source;
  ASSERT_EQ(probe.Receive(&source, buffer), 2);
  EXPECT_EQ(std::memcmp(buffer, "ok", 2), 0);
}

TEST(UdpMuxServer, BrokenClientIsRemovedWithoutDisturbingTheOthers) {
  CUdpMuxServer server({0, TestRendezvous("broken")});
  ASSERT_TRUE(server.Start());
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

// A client's read position in its ring comes from another process: one the
// server never wrote to drops that client (one line), not the others.
TEST(UdpMuxServer, ClientWithAnImpossibleRingPositionIsDroppedAlone) {
  CUdpMuxServer server({0, TestRendezvous("position")});
  ASSERT_TRUE(server.Start());
  Probe probe;
  testutil::LogCapture log;
  RawClient stays(TestRendezvous("position"));
  CStreamSock bad(nullptr, nullptr);
  ASSERT_EQ(bad.Connect(TestRendezvous("position")), 0);
  uint8_t hello[CUdpMuxRing::kHelloBytes];
  int ring_fd = -1;
  ASSERT_TRUE(testutil::WaitUntil([&] { return bad.RecvWithDescriptor(hello, &ring_fd) != 0; }));
  CUdpMuxRing bad_ring;
  ASSERT_TRUE(bad_ring.Attach(ring_fd));
  bad_ring.SetReaderPositionForTesting(uint64_t{1} << 40);
  ASSERT_TRUE(testutil::WaitUntil([&] { return server.LinkCount() == 2; }));

  // Enough to need the room the bad client claims to have freed.
  const std::vector<uint8_t> datagram(2000, 0x33);
  uint8_t buffer[4096];
  CNetAddr from;
  int received = 0;
  for (int k = 0; k < 20000 && server.LinkCount() == 2; ++k) {
    probe.sock.SendTo(CNetAddr::IPv4(kLoopback, server.BoundPort()), datagram);
    while (stays.link.Read(&from, buffer) > 0) ++received;
  }
  EXPECT_EQ(server.LinkCount(), 1u);
  EXPECT_GT(received, 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("ring"), std::string::npos);
  ASSERT_EQ(probe.sock.SendTo(CNetAddr::IPv4(kLoopback, server.BoundPort()), Bytes("still")), 5);
  std::vector<uint8_t> got;
  int length = 0;
  while ((length = stays.Read(&from, &got)) == 2000) {
  }
  EXPECT_EQ(length, 5);
}

TEST(UdpMuxServer, OutOfDescriptorsLogsOnceAndAcceptsWhenTheyComeBack) {
  CUdpMuxServer server({0, TestRendezvous("starved")});
  ASSERT_TRUE(server.Start());
  testutil::LogCapture log;
  // A first client the ordinary way, so that every path the server runs with
  // the table full (where the sanitizers cannot open anything) has run once.
  RawClient first(TestRendezvous("starved"));
  ASSERT_TRUE(testutil::WaitUntil([&] { return server.LinkCount() == 1; }));

  testutil::DescriptorFiller filler;
  if (!filler.IsFull()) GTEST_SKIP() << "cannot fill the descriptor table here";
  filler.FreeOne();
  RawClient second(TestRendezvous("starved"));  // takes the last free descriptor
  ASSERT_TRUE(testutil::WaitUntil([&] { return !log.Lines().empty(); }));
  // Several back-off rounds pass without another line.
  const bool more_lines =
      testutil::WaitUntil([&] { return log.Lines().size() > 1; }, std::chrono::milliseconds(350));
  const uint32_t links = server.LinkCount();
  filler.Release();
  EXPECT_FALSE(more_lines);
  EXPECT_EQ(links, 1u);

  ASSERT_TRUE(testutil::WaitUntil([&] { return server.LinkCount() == 2; }));
  EXPECT_EQ(log.Lines().size(), 1u);
  Probe probe;
  ASSERT_EQ(probe.sock.SendTo(CNetAddr::IPv4(kLoopback, server.BoundPort()), Bytes("both")), 4);
  std::vector<uint8_t> got;
  CNetAddr from;
  EXPECT_EQ(second.Read(&from, &got), 4);
}

TEST(UdpMuxServer, SecondServerCannotTakeAHeldRendezvousOrPort) {
  CUdpMuxServer first({0, TestRendezvous("held")});
  ASSERT_TRUE(first.Start());
  CUdpMuxServer same_name({0, TestRendezvous("held")});
  EXPECT_FALSE(same_name.Start());
  CUdpMuxServer same_port({first.BoundPort(), TestRendezvous("other")});
  EXPECT_FALSE(same_port.Start());
  first.Stop();
  EXPECT_FALSE(first.IsServing());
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
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const uint8_t message[] = {
      0x7F, 0x00, 0x00, 0x01, static_cast<uint8_t>(to >> 8), static_cast<uint8_t>(to),
      0x00, 0x01, 'x'};
  const pid_t child = fork();
  if (child == 0) {
    // Only system calls from here on.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(testutil::kCannotSwitchUser);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(2);
    // The server may hang up before our bytes are sent: that is a refusal too.
    const ssize_t sent = send(fd, message, sizeof message, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) _exit(0);
    if (sent != static_cast<ssize_t>(sizeof message)) _exit(3);
    char byte;
    const ssize_t got =
        read(fd, &byte, 1);  // the server hangs up (a reset: our bytes were never read)
    _exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 4);
  }
  ASSERT_GT(child, 0);
  const int code = testutil::WaitChild(child);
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

// --- CUdpMux --------------------------------------------------------------------

// The user of a multiplexer: a worker thread as its host, and the codes its
// callback saw.
struct MuxUser {
  static void Callback(void* context, uint32_t code) {
    auto* self = static_cast<MuxUser*>(context);
    self->codes[code < 3 ? code : 0]++;
    self->data.Set();
  }
  explicit MuxUser(const CUdpMuxConfig& config = {})
      : mux(&worker, this, &MuxUser::Callback, config) {}

  void Start() {
    LHostLock lock(worker);
    mux.Start();
  }
  bool IsConnected() { return mux.IsConnected(); }
  int Send(const CNetAddr& to, std::span<const uint8_t> bytes) {
    LHostLock lock(worker);
    return mux.Send(to, bytes);
  }
  // One datagram, waiting for the data callback; -1 after the patience or
  // when the connection broke.
  int ReceiveOne(CNetAddr* source, std::span<uint8_t> buffer) {
    const auto deadline = std::chrono::steady_clock::now() + testutil::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      int got;
      {
        LHostLock lock(worker);
        got = mux.Receive(source, buffer);
      }
      if (got != 0) return got;
      data.WaitFor(100);
    }
    return -1;
  }

  LRunLoopThread worker;
  std::atomic<int> codes[3] = {};
  LCondEvent data;
  CUdpMux mux;
};

// The connection routine, event by event: only a writable event while the
// socket reports the connection up connects; every writable event reaches
// the user as 1, readable as 0, and nothing else reaches anyone.
TEST(UdpMux, ClientEventsMoveTheConnectionStateAsTheSocketSays) {
  struct Case {
    const char* what;
    bool connected_before;
    uint32_t socket_state;
    uint32_t event;
    bool connected_after;
    int code;  // what the user gets, -1 for nothing
  };
  const Case cases[] = {
      {"connection completes", false, CStreamSock::kConnected, 1, true, 1},
      {"still connecting", false, CStreamSock::kConnecting, 1, false, 1},
      {"connection failed", false, CStreamSock::kNotConnected, 1, false, 1},
      {"writable again", true, CStreamSock::kConnected, 1, true, 1},
      {"data", true, CStreamSock::kConnected, 0, true, 0},
      {"unknown event", false, CStreamSock::kConnected, 2, false, -1},
      {"unknown event, connected", true, CStreamSock::kConnected, 7, true, -1},
  };
  for (const Case& c : cases) {
    MuxUser user({0, TestRendezvous("events")});
    user.mux.SetConnectedForTesting(c.connected_before);
    user.mux.ClientSocketForTesting().SetStateForTesting(c.socket_state);
    CUdpMux::OnClientEvent(&user.mux, c.event);
    EXPECT_EQ(user.mux.IsConnected(), c.connected_after) << c.what;
    for (int code = 0; code < 3; ++code)
      EXPECT_EQ(user.codes[code].load(), code == c.code ? 1 : 0) << c.what;
  }
}

// Reads every datagram the moment the client connection is readable, and
// notes where that happened: the first two bytes of each, as a number.
struct DrainingUser {
  static void Callback(void* context, uint32_t code) {
    auto* self = static_cast<DrainingUser*>(context);
    if (code != CUdpMux::kCodeData) return;
    if (!self->worker.IsWorkerThread()) ++self->off_worker;
    uint8_t buffer[16];
    CNetAddr source;
    int got;
    while ((got = self->mux.Receive(&source, buffer)) > 0)
      self->firsts.push_back(buffer[0] | (got > 1 ? buffer[1] << 8 : 0));
  }
  explicit DrainingUser(const CUdpMuxConfig& config)
      : mux(&worker, this, &DrainingUser::Callback, config) {}
  void Start() {
    LHostLock lock(worker);
    mux.Start();
  }
  size_t Count() {
    LHostLock lock(worker);
    return firsts.size();
  }

  LRunLoopThread worker;
  std::vector<int> firsts;
  int off_worker = 0;
  CUdpMux mux;
};

// Two copies, the serving one and a client: each gets every datagram of a
// burst, in order, read on its worker with about one stream read per batch;
// the serving copy reads the port on its own worker, so the server's loop is
// never woken by it; the sends of one turn leave in one write.
TEST(UdpMux, TwoCopiesEachReceiveEveryDatagramOfABurstInFewReadsAndWrites) {
  DrainingUser first({0, TestRendezvous("burst")});
  first.Start();
  ASSERT_TRUE(testutil::WaitUntil([&] { return first.mux.IsConnected(); }));
  const uint16_t port = first.mux.Server().BoundPort();
  DrainingUser second({port, TestRendezvous("burst")});  // the port is taken: a client only
  second.Start();
  ASSERT_TRUE(testutil::WaitUntil(
      [&] { return second.mux.IsConnected() && first.mux.Server().LinkCount() == 2; }));
  for (DrainingUser* user : {&first, &second}) {
    LHostLock lock(user->worker);
    ASSERT_TRUE(user->mux.ClientSocketForTesting().IsOnHost());
    DrainingUser::Callback(user, CUdpMux::kCodeData);  // finds nothing: arms reading
    user->off_worker = 0;
  }
  EXPECT_FALSE(second.mux.IsServing());
  uint64_t reads_before[2];
  for (size_t k = 0; k < 2; ++k) {
    DrainingUser& user = k == 0 ? first : second;
    LHostLock lock(user.worker);
    reads_before[k] = user.mux.ClientSocketForTesting().RecvCallsForTesting();
  }
  constexpr int kBurst = 3000;
  constexpr int kChunk = 100;  // well inside the port's receive buffer
  Probe probe;
  for (int k = 0; k < kBurst; ++k) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)};
    ASSERT_EQ(probe.sock.SendTo(CNetAddr::IPv4(kLoopback, port), bytes), 2);
    if (k % kChunk == kChunk - 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (DrainingUser* user : {&first, &second}) {
    ASSERT_TRUE(testutil::WaitUntil([&] { return user->Count() >= kBurst; }));
    LHostLock lock(user->worker);
    ASSERT_EQ(user->firsts.size(), size_t{kBurst});
    for (int k = 0; k < kBurst; ++k) ASSERT_EQ(user->firsts[static_cast<size_t>(k)], k);
    EXPECT_EQ(user->off_worker, 0);
    // A wake byte per batch at most, not a read per datagram.
    EXPECT_LE(user->mux.ClientSocketForTesting().RecvCallsForTesting(), uint64_t{kBurst} / 5);
  }
  EXPECT_TRUE(first.mux.ReadsPortOnHost());
  EXPECT_FALSE(second.mux.ReadsPortOnHost());
  EXPECT_EQ(first.mux.Server().PortWakeupsForTesting(), 0u);
  {
    // The serving copy wakes its own connection itself: no wake byte to read.
    LHostLock lock(first.worker);
    EXPECT_EQ(first.mux.ClientSocketForTesting().RecvCallsForTesting(), reads_before[0]);
  }
  {
    LHostLock lock(second.worker);
    EXPECT_GT(second.mux.ClientSocketForTesting().RecvCallsForTesting(), reads_before[1]);
  }

  // The other way: the sends of one turn are written together after it; the
  // serving copy's own (more than the port's send slots hold) leave from the
  // port in order without crossing the stream at all.
  constexpr int kSends = 200;
  for (DrainingUser* user : {&second, &first}) {
    uint64_t writes_before;
    {
      LHostLock lock(user->worker);
      writes_before = user->mux.ClientSocketForTesting().SendCallsForTesting();
      for (int k = 0; k < kSends; ++k) {
        const uint8_t byte = static_cast<uint8_t>(k);
        ASSERT_EQ(user->mux.Send(probe.Address(), {&byte, 1}), 1);
      }
      EXPECT_EQ(user->mux.ClientSocketForTesting().SendCallsForTesting(), writes_before);
    }
    for (int k = 0; k < kSends; ++k) {
      uint8_t byte = 0;
      CNetAddr source;
      ASSERT_EQ(probe.Receive(&source, {&byte, 1}), 1);
      ASSERT_EQ(byte, static_cast<uint8_t>(k));
      ASSERT_EQ(source.port, port);
    }
    LHostLock lock(user->worker);
    EXPECT_LE(user->mux.ClientSocketForTesting().SendCallsForTesting() - writes_before,
              user == &first ? 0u : 2u);
  }
}

// What the serving copy sends to the port's own address comes back before
// the send returns: it is read and relayed in the turn that sent it, to
// both copies, without waking the worker's poll for the port.
TEST(UdpMux, ServingCopysOwnSendsAreReadBackInTheirTurn) {
  DrainingUser first({0, TestRendezvous("back")});
  first.Start();
  ASSERT_TRUE(testutil::WaitUntil([&] { return first.mux.IsConnected(); }));
  const uint16_t port = first.mux.Server().BoundPort();
  DrainingUser second({port, TestRendezvous("back")});
  second.Start();
  ASSERT_TRUE(testutil::WaitUntil(
      [&] { return second.mux.IsConnected() && first.mux.Server().LinkCount() == 2; }));
  for (DrainingUser* user : {&first, &second}) {
    LHostLock lock(user->worker);
    DrainingUser::Callback(user, CUdpMux::kCodeData);  // finds nothing: arms reading
  }
  ASSERT_TRUE(first.mux.ReadsPortOnHost());
  const uint64_t wakeups_before = first.mux.OwnPortWakeupsForTesting();
  constexpr int kSends = 5;
  for (int k = 0; k < kSends; ++k) {
    {
      LHostLock lock(first.worker);
      const uint8_t byte = static_cast<uint8_t>(k);
      ASSERT_EQ(first.mux.Send(CNetAddr::IPv4(kLoopback, port), {&byte, 1}), 1);
    }
    for (DrainingUser* user : {&first, &second})
      ASSERT_TRUE(testutil::WaitUntil([&] { return user->Count() > static_cast<size_t>(k); }));
  }
  for (DrainingUser* user : {&first, &second}) {
    LHostLock lock(user->worker);
    ASSERT_EQ(user->firsts.size(), size_t{kSends});
    for (int k = 0; k < kSends; ++k) EXPECT_EQ(user->firsts[static_cast<size_t>(k)], k);
  }
  EXPECT_EQ(first.mux.OwnPortWakeupsForTesting(), wakeups_before);
}

TEST(UdpMux, StoppedMultiplexerIsNotRevivedByALateConnection) {
  MuxUser user({0, TestRendezvous("late")});
  ASSERT_TRUE(user.mux.IsStopped());
  user.mux.ClientSocketForTesting().SetStateForTesting(CStreamSock::kConnected);
  CUdpMux::OnClientEvent(&user.mux, 1);
  EXPECT_FALSE(user.mux.IsConnected());
  uint8_t buffer[4];
  CNetAddr source;
  EXPECT_EQ(user.Send(CNetAddr::IPv4(kLoopback, 1), Bytes("x")), -1);
  LHostLock lock(user.worker);
  EXPECT_EQ(user.mux.Receive(&source, buffer), -1);
}

TEST(UdpMux, FirstCopyServesItselfAndASecondOnlyConnects) {
  const CUdpMuxConfig config{0, TestRendezvous("copies")};
  MuxUser first(config);
  first.Start();
  ASSERT_TRUE(first.IsConnected());
  EXPECT_EQ(first.codes[CUdpMux::kCodeWritable].load(), 1);
  ASSERT_TRUE(first.mux.IsServing());
  const uint16_t port = first.mux.Server().BoundPort();

  CUdpMuxConfig second_config = config;
  second_config.udp_port = port;  // taken: the second copy is a client only
  MuxUser second(second_config);
  second.Start();
  ASSERT_TRUE(second.IsConnected());
  EXPECT_FALSE(second.mux.IsServing());

  Probe probe;
  ASSERT_EQ(probe.sock.SendTo(CNetAddr::IPv4(kLoopback, port), Bytes("dmx")), 3);
  uint8_t buffer[16];
  for (MuxUser* user : {&first, &second}) {
    CNetAddr source;
    ASSERT_EQ(user->ReceiveOne(&source, buffer), 3);
    EXPECT_TRUE(source.Equals(probe.Address()));
  }
  CNetAddr source;
  ASSERT_EQ(second.Send(probe.Address(), Bytes("reply")), 5);
  ASSERT_EQ(probe.Receive(&source, buffer), 5);
  EXPECT_EQ(source.port, port);

  // The serving copy sends from the port too, and once stopped lets it go.
  second.mux.Stop();
  ASSERT_EQ(first.Send(probe.Address(), Bytes("own")), 3);
  ASSERT_EQ(probe.Receive(&source, buffer), 3);
  EXPECT_EQ(source.port, port);
  first.mux.Stop();
  EXPECT_TRUE(first.mux.IsStopped());
  EXPECT_FALSE(first.mux.IsServing());
  CUdpRecvSock again(nullptr, nullptr);
  EXPECT_EQ(again.Open(port, Family::kIPv4, kNoScope, PortSharing::kExclusive), 0);
}

// A process of another user took the rendezvous name first: the client must
// not talk to it.
TEST(UdpMux, ClientDropsAServerOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a child as another user";
  const std::string name = TestRendezvous("foreign-server");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Only system calls from here on.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(testutil::kCannotSwitchUser);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd, 4) != 0)
      _exit(2);
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(3);
    for (;;) pause();  // holds the name until the parent kills it
  }
  ASSERT_GT(child, 0);
  close(ready[1]);
  char byte = 0;
  const bool bound = read(ready[0], &byte, 1) == 1;
  if (!bound) {
    const int code = testutil::WaitChild(child);
    if (code == testutil::kCannotSwitchUser) GTEST_SKIP() << "may not switch user here";
    FAIL() << "the other user's server did not start: " << code;
  }
  std::vector<std::string> log;
  SetLogSinkForTesting([&](std::string_view line) { log.emplace_back(line); });
  MuxUser user({0, name});
  user.Start();
  SetLogSinkForTesting({});
  kill(child, SIGKILL);
  testutil::WaitChild(child);
  close(ready[0]);
  EXPECT_FALSE(user.IsConnected());
  EXPECT_TRUE(user.mux.IsStopped());
  EXPECT_EQ(user.codes[CUdpMux::kCodeFailed].load(), 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("user 65534"), std::string::npos);
}

// A process of our own user that holds the rendezvous and writes what the
// test tells it to, in place of a server.
struct FakeServer {
  int listener = -1;
  explicit FakeServer(const std::string& name, int backlog = 4) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);
    EXPECT_EQ(listen(listener, backlog), 0);
  }
  ~FakeServer() { close(listener); }
  // A pending connection, or -1 when none waits.
  int TakeConnection() const { return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
};

// Sends the hello with `ring_fd` attached (unless it is negative), as a
// server does.
void SendHello(int connection, int ring_fd, std::span<const uint8_t> hello) {
  CStreamSock sock(nullptr, nullptr);
  sock.Adopt(dup(connection));
  ASSERT_EQ(ring_fd >= 0 ? sock.SendWithDescriptor(hello, ring_fd) : sock.Send(hello),
            static_cast<int>(hello.size()));
}

// A server whose queue of waiting connections is full does not stop a copy
// for good: it connects once there is room.
TEST(UdpMux, FullRendezvousQueueIsNoFailureAndTheCopyConnectsWhenThereIsRoom) {
  const std::string name = TestRendezvous("queue");
  FakeServer fake(name, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  std::vector<int> queued;
  int error = 0;
  while (error == 0 && queued.size() < 64) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
      queued.push_back(fd);
    } else {
      error = errno;
      close(fd);
    }
  }
  ASSERT_EQ(error, EAGAIN);

  MuxUser user({0, name});
  user.Start();
  EXPECT_FALSE(user.IsConnected());
  EXPECT_FALSE(user.mux.IsStopped());
  for (int fd; (fd = fake.TakeConnection()) >= 0;) close(fd);
  for (int fd : queued) close(fd);
  EXPECT_TRUE(testutil::WaitUntil([&] { return user.IsConnected(); }));
  EXPECT_EQ(user.codes[CUdpMux::kCodeFailed].load(), 0);
}

// A garbled hello, stream or ring closes the connection and logs one line;
// the client connects again only after a pause, and later garbled ones log
// nothing more.
TEST(UdpMux, GarbledStreamOrRingClosesTheConnectionLogsOnceAndRetriesAfterAPause) {
  const std::string name = TestRendezvous("garbled");
  FakeServer fake(name);
  testutil::LogCapture log;
  MuxUser user({0, name});
  user.Start();
  ASSERT_TRUE(user.IsConnected());
  EXPECT_FALSE(user.mux.IsServing());  // the name is held
  static constexpr uint8_t kWake = 0x01;
  struct Case {
    const char* what;
    void (*serve)(int connection, CUdpMuxRing& ring);
  };
  const Case cases[] = {
      {"a message where the hello belongs",
       [](int connection, CUdpMuxRing&) {
         const std::vector<uint8_t> message = Record(4096, 0);
         ASSERT_EQ(write(connection, message.data(), message.size()), 8);
       }},
      {"a hello of another version",
       [](int connection, CUdpMuxRing& ring) {
         uint8_t hello[CUdpMuxRing::kHelloBytes];
         std::memcpy(hello, CUdpMuxRing::Hello().data(), sizeof hello);
         hello[3] = '2';
         SendHello(connection, ring.Descriptor(), hello);
       }},
      {"a hello without its ring",
       [](int connection, CUdpMuxRing&) { SendHello(connection, -1, CUdpMuxRing::Hello()); }},
      {"a ring that is not sealed",
       [](int connection, CUdpMuxRing&) {
         const int fd = memfd_create("test-ring", MFD_CLOEXEC);
         ASSERT_EQ(ftruncate(fd, static_cast<off_t>(CUdpMuxRing::kMapBytes)), 0);
         SendHello(connection, fd, CUdpMuxRing::Hello());
         close(fd);
       }},
      {"a record longer than the server relays",
       [](int connection, CUdpMuxRing& ring) {
         SendHello(connection, ring.Descriptor(), CUdpMuxRing::Hello());
         const std::vector<uint8_t> record = Record(kUdpMuxDatagramBytes + 1, 0);
         std::memcpy(ring.DataForTesting(), record.data(), record.size());
         ring.SetWriterPositionForTesting(8 + kUdpMuxDatagramBytes + 1);
         ASSERT_EQ(write(connection, &kWake, 1), 1);
       }},
      {"a stream byte that is no wake byte",
       [](int connection, CUdpMuxRing& ring) {
         SendHello(connection, ring.Descriptor(), CUdpMuxRing::Hello());
         const uint8_t other = 0x02;
         ASSERT_EQ(write(connection, &other, 1), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int connection = -1;
    ASSERT_TRUE(testutil::WaitUntil([&] { return (connection = fake.TakeConnection()) >= 0; }));
    // The client notes the connection just after the system made it.
    ASSERT_TRUE(testutil::WaitUntil([&] { return user.IsConnected(); }));
    CUdpMuxRing ring;
    ASSERT_TRUE(ring.Create());
    c.serve(connection, ring);
    CNetAddr source;
    uint8_t buffer[16];
    EXPECT_EQ(user.ReceiveOne(&source, buffer), -1);
    EXPECT_FALSE(user.IsConnected());
    EXPECT_FALSE(user.mux.IsStopped());
    char byte;
    // The client closed its end (a reset when it left our bytes unread).
    const ssize_t end = recv(connection, &byte, 1, MSG_DONTWAIT);
    EXPECT_TRUE(end == 0 || (end < 0 && errno == ECONNRESET)) << end << " " << errno;
    EXPECT_LT(fake.TakeConnection(), 0);  // and does not come back at once
    close(connection);
  }
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("garbled"), std::string::npos);
}

// --- Several running copies, in a network namespace of their own ------------

constexpr uint16_t kArtNetPort = 6454;

// A second copy of the program: serves (it starts first), tells the probe it
// is up, and reports the length of every datagram it receives to the probe.
void RunPeerCopy(uint16_t probe_port) {
  // Never outlives the scenario that started it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  MuxUser user;
  user.Start();
  const CNetAddr probe = CNetAddr::IPv4(kLoopback, probe_port);
  ASSERT_TRUE(user.IsConnected());
  ASSERT_GT(user.Send(probe, Bytes("peer up")), 0);
  uint8_t buffer[4096];
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < give_up) {
    CNetAddr source;
    const int got = user.ReceiveOne(&source, buffer);
    if (got < 0) continue;
    const std::string report = "got " + std::to_string(got);
    user.Send(probe, {reinterpret_cast<const uint8_t*>(report.data()), report.size()});
  }
}

std::string Text(const uint8_t* bytes, int length) {
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

void RunCopiesScenario() {
  Probe probe;
  const pid_t peer =
      testutil::StartChild("UdpMuxProcesses.*", "peer " + std::to_string(probe.sock.BoundPort()));
  ASSERT_GT(peer, 0);
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        testutil::WaitChild(pid);
      }
    }
  } reaper{peer};
  uint8_t buffer[4096];
  CNetAddr source;
  int got = probe.Receive(&source, buffer);
  ASSERT_EQ(Text(buffer, got), "peer up");
  EXPECT_EQ(source.port, kArtNetPort);

  MuxUser self;
  self.Start();
  ASSERT_TRUE(self.IsConnected());
  EXPECT_FALSE(self.mux.IsServing());
  ASSERT_GT(self.Send(probe.Address(), Bytes("copy up")), 0);
  got = probe.Receive(&source, buffer);
  ASSERT_EQ(Text(buffer, got), "copy up");
  EXPECT_EQ(source.port, kArtNetPort);  // both copies send from the shared port

  const std::vector<uint8_t> long_datagram(3000, 0x42);
  for (size_t length : {size_t{530}, long_datagram.size()}) {
    ASSERT_EQ(
        probe.sock.SendTo(CNetAddr::IPv4(kLoopback, kArtNetPort), {long_datagram.data(), length}),
        static_cast<int>(length));
    const int expected = static_cast<int>(std::min<size_t>(length, CUdpMuxServer::kDatagramBytes));
    EXPECT_EQ(self.ReceiveOne(&source, buffer), expected);
    EXPECT_TRUE(source.Equals(probe.Address()));
    got = probe.Receive(&source, buffer);
    EXPECT_EQ(Text(buffer, got), "got " + std::to_string(expected));
  }

  // The serving copy quits: this one loses its stream and takes over.
  kill(peer, SIGKILL);
  testutil::WaitChild(peer);
  reaper.pid = 0;
  ASSERT_TRUE(testutil::WaitUntil([&] {
    uint8_t scratch[16];
    CNetAddr from;
    LHostLock lock(self.worker);
    self.mux.Receive(&from, scratch);  // meets the end of the stream
    return self.mux.IsConnected() && self.mux.IsServing();
  }));
  ASSERT_EQ(probe.sock.SendTo(CNetAddr::IPv4(kLoopback, kArtNetPort), Bytes("after")), 5);
  ASSERT_EQ(self.ReceiveOne(&source, buffer), 5);
}

TEST(UdpMuxProcesses, CopiesShareThePortAndTakeOverWhenTheServerQuits) {
  const std::string role = testutil::ChildRole();
  if (role.rfind("peer ", 0) == 0) {
    RunPeerCopy(static_cast<uint16_t>(TextToLong(role.c_str() + 5)));
    return;
  }
  if (role == "copies") {
    RunCopiesScenario();
    return;
  }
  const pid_t scenario = testutil::StartChild(
      "UdpMuxProcesses.CopiesShareThePortAndTakeOverWhenTheServerQuits", "copies", -1, true);
  ASSERT_GT(scenario, 0);
  const int code = testutil::WaitChild(scenario);
  if (code == testutil::kCannotIsolate) GTEST_SKIP() << "may not make a network namespace here";
  EXPECT_EQ(code, 0);
}

}  // namespace

namespace {

// Many copies start at once while datagrams pour into the port: more
// connections than the rendezvous queues, some given up before the server
// took them. Every copy that stays connects, gets its ring and receives; the
// ones that left cost nothing and nothing is logged.
TEST(UdpMux, ManyCopiesConnectingDuringABurstAllGetTheirRing) {
  const CUdpMuxConfig config{0, TestRendezvous("crowd")};
  testutil::LogCapture log;
  MuxUser server_copy(config);
  server_copy.Start();
  ASSERT_TRUE(server_copy.IsConnected());
  const uint16_t port = server_copy.mux.Server().BoundPort();
  CUdpMuxConfig client_config = config;
  client_config.udp_port = port;

  std::atomic<bool> pouring{true};
  std::thread sender([&] {
    Probe probe;
    const std::vector<uint8_t> datagram(638, 0x5A);
    while (pouring.load()) {
      for (int k = 0; k < 64; ++k) probe.sock.SendTo(CNetAddr::IPv4(kLoopback, port), datagram);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  constexpr int kCopies = 16;
  std::vector<std::unique_ptr<MuxUser>> copies;
  std::vector<std::unique_ptr<MuxUser>> quitters;
  for (int k = 0; k < kCopies; ++k) {
    copies.push_back(std::make_unique<MuxUser>(client_config));
    quitters.push_back(std::make_unique<MuxUser>(client_config));
  }
  std::vector<std::thread> starters;
  for (int t = 0; t < 8; ++t) {
    starters.emplace_back([&, t] {
      for (int k = t; k < kCopies; k += 8) {
        copies[static_cast<size_t>(k)]->Start();
        quitters[static_cast<size_t>(k)]->Start();
        LHostLock lock(quitters[static_cast<size_t>(k)]->worker);
        quitters[static_cast<size_t>(k)]->mux.Stop();
      }
    });
  }
  for (std::thread& starter : starters) starter.join();
  const bool all_linked = testutil::WaitUntil([&] {
    return std::all_of(copies.begin(), copies.end(),
                       [](const auto& c) { return c->IsConnected(); }) &&
           server_copy.mux.Server().LinkCount() == kCopies + 1;
  });
  pouring.store(false);
  sender.join();
  int failed = 0;
  for (const auto& c : copies) failed += c->codes[CUdpMux::kCodeFailed].load();
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(all_linked) << server_copy.mux.Server().LinkCount();
  for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
}

}  // namespace

}  // namespace udp_mux_test
