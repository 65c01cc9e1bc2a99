#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/regulator_driver.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace regulator_driver_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using engine_test::Sink;
using engine_test::Source;
using Slots = std::vector<uint8_t>;

// Sends a frame every `every_ms` for `total_ms`, slot 1 counting up.
void Feed(ManualHost& host, Source& source, uint32_t every_ms, uint32_t total_ms) {
  uint8_t count = 0;
  for (uint32_t t = 0; t < total_ms; t += every_ms) {
    source.Send({++count});
    host.Advance(every_ms);
  }
}

TEST(RegDriver, RateThreeGives333333And334) {
  ManualHost host;
  CRegDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetRate(3);
  Feed(host, chain.source, 1, 3100);
  const std::vector<uint32_t> gaps = chain.sink.Gaps();
  ASSERT_GE(gaps.size(), 8u);
  // The fraction is carried: every three frames take exactly one second.
  for (size_t i = 0; i + 2 < gaps.size(); ++i) {
    EXPECT_TRUE(gaps[i] == 333 || gaps[i] == 334) << gaps[i];
    EXPECT_EQ(gaps[i] + gaps[i + 1] + gaps[i + 2], 1000u) << i;
  }
}

TEST(RegDriver, Rate100SendsTheNewestFrameEvery10Ms) {
  ManualHost host;
  CRegDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetSlotCount(4);
  Feed(host, chain.source, 2, 200);
  for (uint32_t gap : chain.sink.Gaps()) EXPECT_EQ(gap, 10u);
  EXPECT_GE(chain.sink.Count(), 19u);
  // Each frame sent from the hold carries the newest level: the one that
  // arrived just before it left (frames arrive every 2 ms, slot 1 counts up).
  const Sink::Arrival& last = chain.sink.Last();
  EXPECT_EQ(last.slots.size(), 4u);  // cut or grown to the slot count
  EXPECT_EQ(last.slots[0], static_cast<uint8_t>((last.tick - chain.sink.Arrivals()[0].tick) / 2));
}

TEST(RegDriver, PassesAtOnceAfterAPauseAndLetsOtherStartCodesThrough) {
  ManualHost host;
  CRegDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetRate(10);
  driver.SetSlotCount(0);
  chain.source.Send({1, 2, 3});
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_TRUE(chain.sink.Last().slots.empty());  // start code only

  chain.source.Send({9}, 0xCC);  // not limited, not cut
  EXPECT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{9}));

  host.Advance(250);  // more than two intervals
  chain.source.Send({4});
  EXPECT_EQ(chain.sink.Count(), 3u);
}

TEST(RegDriver, RateZeroLimitsToOneFrameASecond) {
  ManualHost host;
  CRegDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetRate(0);
  Feed(host, chain.source, 10, 3050);
  for (uint32_t gap : chain.sink.Gaps()) EXPECT_EQ(gap, 1000u);
  EXPECT_EQ(chain.sink.Count(), 4u);
}

TEST(RegDriver, AHeldFrameWaitsForTheOwnFrameToComeHome) {
  ManualHost host;
  CRegDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetRate(100);
  chain.source.Send({1});  // passes in place
  chain.sink.Hold(true);
  host.Advance(2);
  chain.source.Send({2});  // early: held, sent from the own frame at 10
  host.Advance(10);
  ASSERT_EQ(chain.sink.Count(), 2u);
  ASSERT_EQ(chain.sink.HeldCount(), 1u);
  chain.source.Send({3});  // early again: the timer fires while the own frame is out
  host.Advance(30);
  EXPECT_EQ(chain.sink.Count(), 2u);
  chain.sink.Hold(false);
  chain.sink.Release();  // home: the waiting frame goes out at the next turn
  host.Advance(1);
  ASSERT_EQ(chain.sink.Count(), 3u);
  EXPECT_EQ(chain.sink.Last().slots[0], 3);
}

}  // namespace

}  // namespace regulator_driver_test
