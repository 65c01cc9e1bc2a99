#include "engine/net/udp_batch.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <utility>
#include <vector>

#include "platform/system/clock.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace udp_batch_test {

namespace {

// What the interposed sendmmsg does with its next call on the watched
// socket: a count above 0 passes at most that many datagrams to the system,
// so the batch goes out only in part; an errno answers -1 without sending.
struct SendStep {
  unsigned at_most = 0;
  int error = 0;
};
int g_watched_fd = -1;
std::deque<SendStep> g_steps;
std::vector<unsigned> g_offered;  // how many datagrams each call on the watched socket was handed

}  // namespace

extern "C" int sendmmsg(int fd, struct mmsghdr* headers, unsigned int count, int flags) {
  using RealSend = int (*)(int, struct mmsghdr*, unsigned int, int);
  static const auto real = reinterpret_cast<RealSend>(dlsym(RTLD_NEXT, "sendmmsg"));
  if (fd == g_watched_fd) {
    g_offered.push_back(count);
    if (!g_steps.empty()) {
      const SendStep step = g_steps.front();
      g_steps.pop_front();
      if (step.error != 0) {
        errno = step.error;
        return -1;
      }
      if (step.at_most < count) count = step.at_most;
    }
  }
  return real(fd, headers, count, flags);
}

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

class UdpSendSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(kLoopback);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    socklen_t length = sizeof local;
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&local), &length), 0);
    to = CNetAddr::IPv4(kLoopback, ntohs(local.sin_port));
    ASSERT_TRUE(slots.Allocate());
    g_watched_fd = sender;
  }
  void TearDown() override {
    g_watched_fd = -1;
    g_steps.clear();
    g_offered.clear();
    close(sender);
    close(receiver);
  }

  // Queues datagrams numbered [first, last), each one byte holding its
  // number; to port 0 (which the system refuses) for the numbers in `refused`.
  void Queue(int first, int last, const std::vector<int>& refused = {}) {
    for (int number = first; number < last; ++number) {
      const uint8_t byte = static_cast<uint8_t>(number);
      const bool refuse = std::find(refused.begin(), refused.end(), number) != refused.end();
      ASSERT_TRUE(slots.Queue(refuse ? CNetAddr::IPv4(kLoopback, 0) : to, 0, {&byte, 1}));
    }
  }

  // Every datagram that arrives within a short quiet spell, by number.
  std::vector<int> Received() const {
    std::vector<int> numbers;
    pollfd ready{receiver, POLLIN, 0};
    while (poll(&ready, 1, 100) == 1) {
      uint8_t byte = 0;
      if (recv(receiver, &byte, 1, 0) == 1) numbers.push_back(byte);
    }
    return numbers;
  }

  int receiver = -1;
  int sender = -1;
  CNetAddr to;
  CUdpSendSlots slots;
};

std::vector<int> Numbers(int first, int last, const std::vector<int>& left_out = {}) {
  std::vector<int> numbers;
  for (int number = first; number < last; ++number) {
    if (std::find(left_out.begin(), left_out.end(), number) == left_out.end()) numbers.push_back(number);
  }
  return numbers;
}

// A batch the system takes only in part, then refuses for now (a full
// socket buffer): the next call starts at the first datagram not taken, the
// flush says the rest waits, and the next flush sends it. Each datagram
// leaves once, in the order queued, also with more queued while waiting.
TEST_F(UdpSendSlots, AfterAPartBatchSendingResumesAtTheFirstUnsentDatagram) {
  const struct {
    const char* name;
    std::vector<SendStep> steps;
    std::vector<unsigned> offered;  // datagrams handed to each call, both flushes
  } kCases[] = {
      {"part, then would block", {{3, 0}, {0, EAGAIN}}, {10, 7, 9}},
      {"part, part, then no buffers", {{4, 0}, {1, 0}, {0, ENOBUFS}}, {10, 6, 5, 7}},
      {"would block at once", {{0, EAGAIN}}, {10, 12}},
      {"one at a time", {{1, 0}, {1, 0}, {1, 0}, {0, EWOULDBLOCK}}, {10, 9, 8, 7, 9}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    g_steps.assign(c.steps.begin(), c.steps.end());
    g_offered.clear();
    Queue(0, 10);
    int error = -1;
    EXPECT_FALSE(slots.Flush(sender, &error)) << "the rest waits for writability";
    EXPECT_FALSE(slots.IsEmpty());
    Queue(10, 12);  // queued while the socket is full
    EXPECT_TRUE(slots.Flush(sender, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(slots.IsEmpty());
    EXPECT_EQ(g_offered, c.offered);
    EXPECT_EQ(Received(), Numbers(0, 12));
  }
}

// A datagram the system refuses is dropped with its error; those behind it
// still go, once each and in order, whether it ends a part batch or opens
// the call after one.
TEST_F(UdpSendSlots, ARefusedDatagramIsDroppedAndTheRestGoOnceInOrder) {
  const struct {
    const char* name;
    std::vector<SendStep> steps;
    std::vector<int> refused;
  } kCases[] = {
      {"inside one batch", {}, {4}},
      {"first of the batch", {}, {0}},
      {"two in a row", {}, {5, 6}},
      {"after a part batch", {{2, 0}}, {2}},
      {"behind a would-block", {{2, 0}, {0, EAGAIN}}, {3}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    g_steps.assign(c.steps.begin(), c.steps.end());
    Queue(0, 8, c.refused);
    int error = 0;
    for (int flushes = 0; !slots.Flush(sender, &error); ++flushes) ASSERT_LT(flushes, 3);
    EXPECT_TRUE(slots.IsEmpty());
    EXPECT_EQ(Received(), Numbers(0, 8, c.refused));
  }
}

// The last datagram refused: its error is what the flush reports.
TEST_F(UdpSendSlots, ARefusedLastDatagramReportsItsError) {
  Queue(0, 3, {2});
  int error = 0;
  EXPECT_TRUE(slots.Flush(sender, &error));
  EXPECT_EQ(error, EINVAL);
  EXPECT_EQ(Received(), Numbers(0, 2));
}

// A host for a pacer alone: a manual clock that starts just before the tick
// wraps, and one descriptor source whose events the test reads instead of
// polling them.
class PacerHost final : public LAsyncHost {
 public:
  PacerHost() : m_clock(0xFFFFFFFFull - 5) {}
  void Wake() override {}
  void RequestMainDelivery() override {}
  SourceId AddFdSource(int fd, short watch, FdCallback) override {
    events = watch;
    return fd >= 0 ? 1 : 0;
  }
  void SetFdSourceEvents(SourceId, short watch) override { events = watch; }
  void RemoveFdSource(SourceId) override { events = 0; }
  // Time passes without a turn (the worker is busy).
  void Stall(uint32_t ms) { m_clock.Advance(ms); }
  // One turn per millisecond, as the worker would run them.
  void Advance(uint32_t ms) {
    for (uint32_t k = 0; k < ms; ++k) {
      m_clock.Advance(1);
      RunTurn();
    }
  }

  short events = 0;

 private:
  platform::ManualClock m_clock;
};

// The owner of a paced socket: each readiness (the poll's, or the end of a
// hold-off) is a wake-up that reads the datagrams `waiting` stands for.
struct PacedReader {
  static void Ready(void* context, short) {
    auto* self = static_cast<PacedReader*>(context);
    ++self->wakeups;
    self->pacer.Drained(std::exchange(self->waiting, 0), 638);
  }
  explicit PacedReader(PacerHost& host) : pacer(&host, this, &Ready) {
    pacer.Attach(0);  // the host polls nothing
    pacer.SetBufferBytes(4u << 20);
    pacer.WantRead(true);
  }
  // Datagrams arrive and the poll reports them.
  void Arrive(size_t count) {
    waiting = count;
    Ready(this, POLLIN);
  }

  size_t waiting = 0;
  int wakeups = 0;
  CUdpPacer pacer;
};

// Bursts of a few datagrams a frame: once a hold-off has found nothing at its
// end, the next bursts are read with no hold-off, so no wake-up is spent on
// an empty socket; traffic that lasts holds off again, and a hold-off that
// finds datagrams brings back the hold-off after every busy drain.
TEST(UdpPacer, AHoldOffThatFindsNothingCostsNoWakeUpForTheNextShortBursts) {
  PacerHost host;
  PacedReader reader(host);
  reader.Arrive(4);  // busy: holds off
  EXPECT_TRUE(reader.pacer.IsHolding());
  EXPECT_EQ(host.events, 0);
  host.Advance(1);
  EXPECT_EQ(reader.wakeups, 2);  // the hold-off's end read, and found nothing
  EXPECT_TRUE(reader.pacer.IsSparse());
  EXPECT_EQ(host.events, POLLIN);

  for (int frame = 0; frame < 3; ++frame) {
    host.Advance(22);
    reader.Arrive(1);  // a frame split over two reads
    reader.Arrive(3);
    EXPECT_FALSE(reader.pacer.IsHolding()) << frame;
    EXPECT_EQ(host.events, POLLIN) << frame;
  }
  host.Advance(22);
  EXPECT_EQ(reader.wakeups, 2 + 3 * 2);  // the datagrams' own, and no other

  // A burst that lasts: drain after drain, each within the hold-off of the
  // one before.
  for (uint32_t k = 0; k <= CUdpPacer::kSteadyDrains; ++k) {
    EXPECT_FALSE(reader.pacer.IsHolding()) << k;
    reader.Arrive(2);
    host.Stall(1);
  }
  EXPECT_TRUE(reader.pacer.IsHolding());
  reader.waiting = 5;  // it goes on during the hold-off
  host.Advance(1);
  EXPECT_FALSE(reader.pacer.IsSparse());
  // A busy drain holds off at once again, however long since the last.
  EXPECT_TRUE(reader.pacer.IsHolding());
}

// After a hold-off that found nothing, which single drain holds off.
TEST(UdpPacer, AfterAnEmptyHoldOffOnlyALargeDrainHoldsOffAtOnce) {
  struct Case {
    size_t count;
    bool holds;
  };
  const Case kCases[] = {
      {2, false},
      {CUdpPacer::kSparseBurst - 1, false},
      {CUdpPacer::kSparseBurst, true},
      {64, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    PacerHost host;
    PacedReader reader(host);
    reader.Arrive(4);
    host.Advance(1);
    ASSERT_TRUE(reader.pacer.IsSparse());
    host.Advance(22);
    reader.Arrive(c.count);
    EXPECT_EQ(reader.pacer.IsHolding(), c.holds);
  }
}

}  // namespace

}  // namespace udp_batch_test
