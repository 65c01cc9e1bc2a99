#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/paced_drivers.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace paced_drivers_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using Slots = std::vector<uint8_t>;

TEST(CslDriver, HeldPassesInputUntouchedAndMakesNoFramesOfItsOwn) {
  ManualHost host;
  CCslDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetCallback(nullptr, [](void*, CDmxFrame& frame) { frame.SetValue(1, 1, 1, 99); });
  driver.SetHold(true);
  chain.source.Send({5, 6});
  host.Advance(500);
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{5, 6}));
}

TEST(CslDriver, MixesArrivingFramesAndTurnsThroughTheCallback) {
  ManualHost host;
  CCslDriver driver(nullptr, &host);
  Chain chain(host, driver);
  const uint32_t start = host.Now();
  host.Advance(50);  // no callback yet: own turns pass the (empty) input
  EXPECT_EQ(chain.sink.Count(), 2u);

  driver.SetCallback(nullptr, [](void*, CDmxFrame& frame) { frame.SetValue(3, 1, 1, 77); });
  chain.source.Send({5, 6});  // at 50
  ASSERT_EQ(chain.sink.Count(), 3u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{5, 6, 77}));

  host.Advance(100);
  // Own turns resume 46 ms after the input, from the latch, every 23 ms.
  std::vector<uint32_t> ticks;
  for (size_t i = 3; i < chain.sink.Count(); ++i)
    ticks.push_back(chain.sink.Arrivals()[i].tick - start);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{96, 119, 142}));
  EXPECT_EQ(chain.sink.Last().slots, (Slots{5, 6, 77}));

  CDmxFrame input;
  driver.GetInputFrame(input);
  EXPECT_EQ(input.Length(), 3u);  // the latch holds the input before the mix

  driver.SetHold(true);
  const size_t before = chain.sink.Count();
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), before);
  driver.SetHold(false);  // kicks the generator
  host.Advance(23);
  EXPECT_EQ(chain.sink.Count(), before + 1);
}

TEST(MidiDriver, DeclinesTurnsUntilItHasACallback) {
  ManualHost host;
  CMidiDriver driver(nullptr, &host);
  Chain chain(host, driver);
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), 0u);
  chain.source.Send({1});
  EXPECT_EQ(chain.sink.Count(), 1u);  // input passes through

  driver.SetCallback(nullptr, [](void*, CDmxFrame& frame) { frame.SetValue(2, 1, 1, 50); });
  host.Advance(46);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{1, 50}));
}

TEST(ChsDriver, ACallbackAnsweringTrueSwallowsTheFrame) {
  ManualHost host;
  CChsDriver driver(nullptr, &host);
  Chain chain(host, driver);
  host.Advance(100);
  EXPECT_EQ(chain.sink.Count(), 0u);  // not started until kicked

  struct Chase {
    bool swallow = true;
    int calls = 0;
  } chase;
  driver.SetCallback({&chase, [](void* context, CDmxFrame& frame) {
                        auto* c = static_cast<Chase*>(context);
                        ++c->calls;
                        frame.SetValue(1, 1, 1, 42);
                        return c->swallow;
                      }});
  chain.source.Send({1, 2});
  EXPECT_EQ(chain.sink.Count(), 0u);
  EXPECT_EQ(chain.source.Completions(), 1);  // completed, not passed on

  host.Advance(46 + 23 * 2);  // turns at 46, 69, 92 after the input: nothing to send
  EXPECT_EQ(chain.sink.Count(), 0u);
  EXPECT_EQ(chase.calls, 4);

  chase.swallow = false;
  host.Advance(23);
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{42, 2}));

  driver.SetHold(true);
  chain.source.Send({7});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{7}));  // held: passed untouched
}

}  // namespace

}  // namespace paced_drivers_test
