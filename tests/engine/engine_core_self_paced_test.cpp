#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/net_driver.h"
#include "engine/drivers/regulator_driver.h"
#include "engine/drivers/test_pattern_driver.h"
#include "tests/support/engine_support.h"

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

// --- Regulator ---------------------------------------------------------------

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

// --- Test driver ---------------------------------------------------------------

TEST(TestDriver, BuildsTheTestPattern) {
  struct Case {
    uint32_t slots, channel, level;
    Slots expected;
  };
  const Case cases[] = {
      {4, 2, 255, {0, 255, 0, 0}},
      {24, 30, 255, Slots(24, 0)},  // channel beyond the slots: all 0
      {0, 1, 255, {}},              // the start code only
      {3, 1, 999, {255, 0, 0}},     // level bounded to a byte
  };
  for (const Case& c : cases) {
    ManualHost host;
    CTestDriver driver(nullptr, &host);
    Sink sink(host);
    ASSERT_TRUE(driver.GetOutPort()->Connect(sink.Port()));
    driver.SetPattern(c.slots, c.channel, c.level, 0);
    ASSERT_EQ(sink.Count(), 1u);
    EXPECT_EQ(sink.Last().start_code, 0);
    EXPECT_EQ(sink.Last().slots, c.expected) << c.slots << "/" << c.channel;
  }
  ManualHost host;
  CTestDriver driver(nullptr, &host);
  Sink sink(host);
  ASSERT_TRUE(driver.GetOutPort()->Connect(sink.Port()));
  driver.SetPattern(600, 512, 7, 0);
  EXPECT_EQ(sink.Last().slots.size(), 512u);
  EXPECT_EQ(sink.Last().slots[511], 7);
}

TEST(TestDriver, RateZeroSendsOneFramePerChange) {
  ManualHost host;
  CTestDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetPattern(4, 1, 10, 0);
  host.Advance(500);
  EXPECT_EQ(chain.sink.Count(), 1u);

  chain.sink.Hold(true);
  driver.SetPattern(4, 1, 20, 0);
  driver.SetPattern(4, 1, 30, 0);  // while the frame is out: merged into the next
  driver.SetPattern(4, 1, 40, 0);
  EXPECT_EQ(chain.sink.Count(), 2u);
  chain.sink.Hold(false);
  chain.sink.Release();
  host.Advance(500);
  ASSERT_EQ(chain.sink.Count(), 3u);
  EXPECT_EQ(chain.sink.Last().slots[0], 40);

  chain.source.Send({99});  // its input is taken and completed, not passed on
  EXPECT_EQ(chain.source.Completions(), 1);
  EXPECT_EQ(chain.sink.Count(), 3u);
}

TEST(TestDriver, RatesAreKeptWithoutDrift) {
  struct Case {
    uint32_t rate;
    std::vector<uint32_t> gaps;
  };
  const Case cases[] = {
      {40, {25, 25, 25, 25, 25, 25}},
      {3, {333, 333, 334, 333, 333, 334}},
      {7, {142, 143, 143, 143, 143, 143}},
  };
  for (const Case& c : cases) {
    ManualHost host;
    CTestDriver driver(nullptr, &host);
    Sink sink(host);
    ASSERT_TRUE(driver.GetOutPort()->Connect(sink.Port()));
    driver.SetPattern(512, 1, 255, c.rate);
    host.Advance(2100);
    const std::vector<uint32_t> gaps = sink.Gaps();
    ASSERT_GE(gaps.size(), c.gaps.size());
    EXPECT_EQ(std::vector<uint32_t>(gaps.begin(), gaps.begin() + c.gaps.size()), c.gaps) << c.rate;
  }
}

TEST(TestDriver, ResumesAfterAStallWithoutABurst) {
  ManualHost host;
  CTestDriver driver(nullptr, &host);
  Sink sink(host);
  ASSERT_TRUE(driver.GetOutPort()->Connect(sink.Port()));
  driver.SetPattern(512, 1, 255, 40);
  host.Advance(100);
  const size_t before = sink.Count();
  host.Stall(500);  // the worker loses the CPU for half a second
  host.Advance(1);
  const uint32_t resumed = sink.Last().tick;
  host.Advance(99);
  // Back at once, then every 25 ms from the resume: not the twenty frames
  // that were missed.
  const std::vector<uint32_t> gaps = sink.Gaps(before - 1);
  ASSERT_GE(gaps.size(), 4u);
  EXPECT_GE(gaps[0], 500u);
  EXPECT_LE(sink.Count() - before, 6u);
  EXPECT_EQ(gaps[gaps.size() - 1], 25u);
  EXPECT_EQ(gaps[gaps.size() - 2], 25u);
  EXPECT_EQ(sink.Last().tick - resumed, 75u);
}

// --- Network driver -----------------------------------------------------------

TEST(NetDriver, ModeLocalPassesInputAndShowsItToTheModule) {
  ManualHost host;
  CNetDriver driver(nullptr, &host);
  Chain chain(host, driver);
  std::vector<uint8_t> seen;
  driver.SetCallback(&seen, [](void* context, CDmxFrame& frame) {
    static_cast<std::vector<uint8_t>*>(context)->push_back(frame.StartCode());
  });
  chain.source.Send({1, 2});
  chain.source.Send({1}, 0xCC);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0, 0xCC}));
  EXPECT_EQ(chain.sink.Count(), 2u);
  const uint8_t received[] = {0, 200};
  driver.PutReceived(received);  // not sent in local mode
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), 2u);
}

TEST(NetDriver, ModeReceivedSendsOnChangeAlternateFirstWith22MsBetween) {
  ManualHost host;
  CNetDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetMode(CNetDriver::Mode::kReceived);
  chain.source.Send({5});
  EXPECT_EQ(chain.sink.Count(), 0u);  // local input goes no further
  EXPECT_EQ(chain.source.Completions(), 1);

  const uint32_t start = host.Now();
  const uint8_t normal[] = {0, 10, 20};
  const uint8_t rdm[] = {0xCC, 1, 2, 3};
  {
    LHostLock lock(host);
    driver.PutReceived(normal);  // sent at once
    driver.PutReceived(rdm);     // waits for the first to come home + 22 ms
    driver.PutReceived(normal);
  }
  host.Advance(100);
  ASSERT_EQ(chain.sink.Count(), 3u);
  EXPECT_EQ(chain.sink.Arrivals()[0].slots, (Slots{10, 20}));
  EXPECT_EQ(chain.sink.Arrivals()[1].start_code, 0xCC);
  EXPECT_EQ(chain.sink.Arrivals()[1].slots, (Slots{1, 2, 3}));
  EXPECT_EQ(chain.sink.Arrivals()[2].start_code, 0);
  EXPECT_EQ(chain.sink.Arrivals()[1].tick - start, 22u);
  EXPECT_EQ(chain.sink.Arrivals()[2].tick - start, 44u);

  host.Advance(500);  // nothing changes: nothing more is sent
  EXPECT_EQ(chain.sink.Count(), 3u);

  std::vector<uint8_t> oversized(700, 9);
  oversized[0] = 0;
  driver.PutReceived(oversized);
  EXPECT_EQ(chain.sink.Last().slots.size(), 512u);
}

TEST(NetDriver, ModeAutoFallsBackToLocalInput1500MsAfterTheLastReception) {
  ManualHost host;
  CNetDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetMode(CNetDriver::Mode::kAuto);
  const uint8_t received[] = {0, 200};
  driver.PutReceived(received);
  ASSERT_EQ(chain.sink.Count(), 1u);
  host.Advance(1499);
  chain.source.Send({7});
  EXPECT_EQ(chain.sink.Count(), 1u);  // still fresh: local input is consumed

  host.Advance(1);
  chain.source.Send({7});
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{7}));

  // The received frames were forgotten: switching to received mode sends nothing.
  driver.SetMode(CNetDriver::Mode::kReceived);
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), 2u);
}

TEST(NetDriver, ModeAutoPassesLocalInputUntilSomethingIsReceived) {
  {  // a module set to automatic right after it was built
    ManualHost host;
    CNetDriver driver(nullptr, &host);
    Chain chain(host, driver);
    driver.SetMode(CNetDriver::Mode::kAuto);
    chain.source.Send({7});
    ASSERT_EQ(chain.sink.Count(), 1u);
    EXPECT_EQ(chain.sink.Last().slots, (Slots{7}));
  }
  {  // a reception weeks ago whose 32-bit age has turned negative
    ManualHost host;
    CNetDriver driver(nullptr, &host);
    Chain chain(host, driver);
    driver.SetMode(CNetDriver::Mode::kAuto);
    const uint8_t received[] = {0, 200};
    driver.PutReceived(received);
    ASSERT_EQ(chain.sink.Count(), 1u);
    host.Stall(0x80000000u + 10);
    host.Advance(1);
    chain.source.Send({7});
    ASSERT_EQ(chain.sink.Count(), 2u);
    EXPECT_EQ(chain.sink.Last().slots, (Slots{7}));
  }
}

TEST(NetDriver, ModeMergeTakesTheHigherLevelOverTheLongerFrame) {
  ManualHost host;
  CNetDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetMode(CNetDriver::Mode::kMerge);
  std::vector<uint8_t> received(21, 0);  // start code + 20 slots
  received[1] = 200;
  received[20] = 5;
  driver.PutReceived(received);
  host.Advance(30);
  chain.source.Send({100, 0, 0, 0, 0, 0, 0, 0, 0, 50});  // 10 local slots
  EXPECT_EQ(chain.source.Completions(), 1);              // local frame stops here
  const Slots& out = chain.sink.Last().slots;
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[9], 50);
  EXPECT_EQ(out[19], 5);

  chain.source.Send({1}, 0xCC);  // other start codes pass through
  EXPECT_EQ(chain.sink.Last().start_code, 0xCC);
}

TEST(NetDriver, LocalInputOlderThan1000MsHasNoSlotsAtTheNextExpiry) {
  ManualHost host;
  CNetDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetMode(CNetDriver::Mode::kMerge);
  chain.source.Send({100, 100});
  ASSERT_EQ(chain.sink.Last().slots, (Slots{100, 100}));
  host.Advance(1000);
  const uint8_t received[] = {0, 7};
  driver.PutReceived(received);  // the input is old but no expiry has seen it yet
  EXPECT_EQ(chain.sink.Last().slots, (Slots{100, 100}));
  host.Advance(30);  // the expiry after this frame ages the input
  driver.PutReceived(received);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{7}));
}

}  // namespace
