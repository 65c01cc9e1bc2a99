#include "levels/delay/delay_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/engine_support.h"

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

}  // namespace
