#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/test_pattern_driver.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace test_pattern_driver_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using engine_test::Sink;
using Slots = std::vector<uint8_t>;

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

}  // namespace

}  // namespace test_pattern_driver_test
