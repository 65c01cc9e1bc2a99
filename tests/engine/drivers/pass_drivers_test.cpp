/*
 * Sends frames through a monitor, a serial control and an attenuation driver, and checks what
 * reaches the sink and what the callbacks see. The chain tests put one driver between a source and
 * a sink and never advance the clock, so the results must be there as soon as Send returns. The
 * scaling arithmetic is checked on its own through the static Attenuate before a chain uses it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/pass_drivers.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace pass_drivers_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using Slots = std::vector<uint8_t>;

// The parentheses matter: in braces the two arguments would be taken as a list of two slots.
Slots Levels(uint32_t count, uint8_t level) { return Slots(count, level); }

TEST(MonDriver, ListenersSeeStartCodeZeroUnlessAllCodesAreAsked) {
  ManualHost host;
  CMonDriver driver(nullptr, &host);
  Chain chain(host, driver);
  struct Seen {
    std::vector<uint8_t> start_codes;
  } seen;
  // The listener reaches its state through the context pointer, not through a capture.
  const CMonDriver::Listeners::Entry listener{
      &seen, [](void* context, CDmxFrame& frame) {
        static_cast<Seen*>(context)->start_codes.push_back(frame.StartCode());
      }};
  ASSERT_TRUE(driver.AddListener(listener));
  chain.source.Send({1, 2});
  chain.source.Send({1, 2}, 0xCC);  // RDM
  EXPECT_EQ(seen.start_codes, (std::vector<uint8_t>{0}));
  EXPECT_EQ(chain.sink.Count(), 2u);  // both passed on

  driver.SetAllStartCodes(true);
  chain.source.Send({1, 2}, 0xCC);
  EXPECT_EQ(seen.start_codes, (std::vector<uint8_t>{0, 0xCC}));
  // Three sends give three completions, so the frame hidden from the listener came home too.
  EXPECT_EQ(chain.source.Completions(), 3);
}

struct Counter {
  CMonDriver* driver;
  int calls = 0;
};

void CountAndLeave(void* context, CDmxFrame&) {
  auto* counter = static_cast<Counter*>(context);
  ++counter->calls;
  // Removal takes the same pair of context and function that was added; the context tells apart
  // entries that share a function.
  counter->driver->RemoveListener({context, &CountAndLeave});
}

void CountAndStay(void* context, CDmxFrame&) { ++static_cast<Counter*>(context)->calls; }

TEST(MonDriver, AListenerMayRemoveItselfWhileCalled) {
  ManualHost host;
  CMonDriver driver(nullptr, &host);
  Chain chain(host, driver);
  Counter first{&driver};
  Counter second{&driver};
  // The listener that leaves is added first, so the list changes while the second one is still
  // waiting for its call.
  ASSERT_TRUE(driver.AddListener({&first, &CountAndLeave}));
  ASSERT_TRUE(driver.AddListener({&second, &CountAndStay}));
  chain.source.Send({5});
  chain.source.Send({5});
  EXPECT_EQ(first.calls, 1);   // removed itself during the first walk
  EXPECT_EQ(second.calls, 2);  // not skipped when the one before it left
}

TEST(SerCtlDriver, PassesEveryFrameUnchanged) {
  ManualHost host;
  CSerCtlDriver driver(nullptr, &host);
  Chain chain(host, driver);
  chain.source.Send({9, 8, 7});
  chain.source.Send({1}, 0xCC);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Arrivals()[0].slots, (Slots{9, 8, 7}));
  EXPECT_EQ(chain.sink.Arrivals()[1].start_code, 0xCC);
}

TEST(AttDriver, ScalesByMasterTimesGainAndCapsAt255) {
  struct Case {
    uint16_t master;
    uint16_t gain;
    uint8_t level;
    uint8_t expected;
  };
  // 256 means unity for both factors, and the product is shifted down by 16 bits. Fractions are
  // dropped: 128 x 256 x 255 >> 16 is 127, not 128. 300 x 60000 x 255 is 4,590,000,000, more than
  // 32 bits can hold.
  const Case cases[] = {
      {256, 256, 200, 200},  // unity
      {256, 128, 200, 100},  // half
      {256, 512, 100, 200},  // double
      {256, 512, 200, 255},  // double, capped
      {128, 256, 255, 127},     {0, 256, 255, 0},
      {300, 60000, 255, 255},  // master x gain past 2^24: must not wrap to a dim level
      {65535, 65535, 255, 255}, {65535, 65535, 1, 255},
  };
  for (const Case& c : cases) {
    // The int makes the level print as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(CAttDriver::Attenuate(c.level, c.master, c.gain), c.expected)
        << c.master << " x " << c.gain << " x " << int{c.level};
  }
}

TEST(AttDriver, AppliesTheTableInPlaceThenCallsTheModule) {
  ManualHost host;
  CAttDriver driver(nullptr, &host);
  Chain chain(host, driver);
  CChanGainTable table;
  // Slot 2 doubles to 400 and is capped at 255. The third slot's gain is left as the table was
  // made and must act as unity.
  table.gain[0] = 128;  // channel 1 half
  table.gain[1] = 512;  // channel 2 double
  driver.SetGainTable(table);
  int callbacks = 0;
  driver.SetCallback(&callbacks, [](void* context, CDmxFrame&) { ++*static_cast<int*>(context); });

  chain.source.Send({200, 200, 200});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{100, 255, 200}));
  EXPECT_EQ(callbacks, 1);

  chain.source.Send({200, 200}, 0xCC);  // other start codes pass unchanged, unseen
  EXPECT_EQ(chain.sink.Last().slots, (Slots{200, 200}));
  EXPECT_EQ(callbacks, 1);

  // Bypass skips the callback as well as the scaling: the count stays at 1 although this frame has
  // start code 0.
  driver.SetBypass(true);
  chain.source.Send({200, 200});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{200, 200}));
  EXPECT_EQ(callbacks, 1);

  driver.SetBypass(false);
  // The table outlasts the bypass and multiplies with the master, so the first slot gets half of a
  // half, while the third gets the master's half alone.
  driver.SetMaster(128);
  // Gains are indexed from zero, so 511 belongs to the last of the 512 slots.
  driver.SetGain(511, 0);
  driver.SetGain(512, 0);  // no such channel: ignored
  Slots full = Levels(512, 255);
  chain.source.Send(full);
  EXPECT_EQ(chain.sink.Last().slots[0], 63);  // 128 x 128 x 255 >> 16
  EXPECT_EQ(chain.sink.Last().slots[2], 127);
  EXPECT_EQ(chain.sink.Last().slots[511], 0);
}

}  // namespace

}  // namespace pass_drivers_test
