/*
 * Runs a delay queue against a host clock that the tests move by hand. A level goes in at the
 * chain's source, Advance lets time pass, and the sink then shows which frames came out and at
 * what tick. Tests about frame size and capacity call Put with raw bytes instead, holding the host
 * lock. QueuedCount and QueuedBytes show what still waits.
 */
#include "levels/delay/delay_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace delay_queue_test {

namespace {

using Bytes = std::vector<uint8_t>;

class DelayQueue : public testing::Test {
 protected:
  void Send(uint8_t level) {
    LHostLock lock(host);
    chain.source.Send({level, 0, 0});
  }
  std::vector<uint8_t> FirstLevels() {
    std::vector<uint8_t> levels;
    for (const auto& arrival : chain.sink.Arrivals()) levels.push_back(arrival.slots.at(0));
    return levels;
  }

  // Order matters: the driver is given the host, and the chain and the queue are given both, so
  // those two must be built first and destroyed last.
  engine_test::ManualHost host;
  CNetDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  CDelayQueue queue{&host, &driver};
};

TEST_F(DelayQueue, EachFrameLeavesTheDelayAfterItArrived) {
  queue.SetDelayMs(100);
  const uint32_t start = host.Now();
  Send(1);
  host.Advance(30);
  Send(2);
  // Now at 99 ms, one short of the first frame's time. The second, sent at 30, is due at 130.
  host.Advance(69);
  EXPECT_EQ(chain.sink.Count(), 0u) << "nothing passes at once";
  host.Advance(1);
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_EQ(chain.sink.Last().tick - start, 100u);
  host.Advance(30);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().tick - start, 130u);
  EXPECT_EQ(FirstLevels(), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(queue.QueuedCount(), 0u);
}

TEST_F(DelayQueue, AFrameLongerThanADmxFrameIsStoredCutTo513Bytes) {
  queue.SetDelayMs(50);
  Bytes bytes(600, 7);
  bytes[0] = 0;
  LHostLock lock(host);
  queue.Put(bytes);
  queue.Put({});  // no bytes: nothing to keep
  ASSERT_EQ(queue.QueuedCount(), 1u);
  EXPECT_EQ(queue.QueuedBytes(0).size(), 513u);
}

TEST_F(DelayQueue, DelayZeroPassesInputThroughAndSendsNothingStillQueued) {
  queue.SetDelayMs(100);
  Send(1);
  host.Advance(10);
  queue.SetDelayMs(0);
  Send(2);
  ASSERT_EQ(chain.sink.Count(), 1u) << "passed through at once";
  EXPECT_EQ(chain.sink.Last().slots.at(0), 2);
  EXPECT_EQ(queue.QueuedCount(), 1u) << "a frame at delay 0 is not queued";
  host.Advance(200);
  EXPECT_EQ(queue.QueuedCount(), 0u) << "the waiting frame left when due";
  EXPECT_EQ(FirstLevels(), (std::vector<uint8_t>{2})) << "and went nowhere";
}

TEST_F(DelayQueue, AFullQueueDropsTheNextFrameAndTakesOneAgainOnceTheHeadLeft) {
  queue.SetDelayMs(100);
  // Each frame carries its number in slots 1 and 2.
  const auto frame = [](size_t number) {
    return Bytes{0, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
  };
  // Gives SIZE_MAX for a frame too short to carry a number, so it can't pass for frame 0. For 9000
  // the bytes are 0x23 and 0x28: 35 * 256 + 40.
  const auto number_at = [this](size_t index) {
    const auto bytes = queue.QueuedBytes(index);
    return bytes.size() < 3 ? SIZE_MAX : size_t{bytes[1]} << 8 | bytes[2];
  };
  {
    LHostLock lock(host);
    // The <= puts one frame more than the queue holds.
    for (size_t number = 0; number <= CDelayQueue::kMaxQueued; ++number) queue.Put(frame(number));
  }
  ASSERT_EQ(queue.QueuedCount(), CDelayQueue::kMaxQueued);
  EXPECT_EQ(number_at(0), 0u);
  EXPECT_EQ(number_at(CDelayQueue::kMaxQueued - 1), CDelayQueue::kMaxQueued - 1) << "the frame past the cap is dropped";

  host.Advance(100);
  ASSERT_GE(chain.sink.Count(), 1u);
  // All frames went in at the same tick, so several may leave together; the count below allows for
  // that.
  const size_t left = chain.sink.Count();
  {
    LHostLock lock(host);
    queue.Put(frame(9000));
  }
  EXPECT_EQ(queue.QueuedCount(), CDelayQueue::kMaxQueued - left + 1) << "room again once the head left";
  EXPECT_EQ(number_at(queue.QueuedCount() - 1), 9000u);
}

}  // namespace

}  // namespace delay_queue_test
