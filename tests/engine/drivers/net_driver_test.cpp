#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/net_driver.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_driver_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using Slots = std::vector<uint8_t>;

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

}  // namespace net_driver_test
