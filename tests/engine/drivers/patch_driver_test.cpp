/*
 * Checks how the patch bay driver turns input frames into output frames, on a clock that moves
 * when a test advances it. Each test puts the driver between a source and a sink, sends levels or
 * lets time pass, then reads what the sink recorded. Output comes by two paths: frames sent by the
 * source, and turns the driver makes itself from the latched input. Index 0 of a Slots vector is
 * channel 1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/drivers/patch_driver.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_driver_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using engine_test::Sink;
using Slots = std::vector<uint8_t>;

// Patch bay: each case sends one frame through the patch.
TEST(PBayDriver, PatchesMoveAndMergeChannels) {
  struct Case {
    const char* what;
    std::vector<SPatchPair> patches;
    Slots input;
    Slots expected;
  };
  Slots ten = {10, 20, 30, 40, 50, 60, 70, 80, 5, 100};
  // A pair is (input, output). The output takes the highest of its own level and its inputs: with
  // (5,9) channel 9 gets max(5, 50) = 50, and channel 5, patched away, drops to 0.
  const Case cases[] = {
      {"(5,9) moves 5 to 9", {{5, 9}}, ten, {10, 20, 30, 40, 0, 60, 70, 80, 50, 100}},
      {"(5,9)+(6,9) merge by highest",
       {{5, 9}, {6, 9}},
       ten,
       {10, 20, 30, 40, 0, 0, 70, 80, 60, 100}},
      {"an output above the input keeps its level",
       {{1, 10}},
       ten,
       {0, 20, 30, 40, 50, 60, 70, 80, 5, 100}},
      {"(3,0) cuts a channel", {{3, 0}}, ten, {10, 20, 0, 40, 50, 60, 70, 80, 5, 100}},
      {"(2,2) keeps it and (2,4) copies it", {{2, 2}, {2, 4}}, {10, 20, 30, 4}, {10, 20, 30, 20}},
      {"the frame grows to an output", {{1, 12}}, {7, 8}, {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
      {"an input beyond the frame is skipped", {{11, 1}}, {7, 8}, {7, 8}},
      {"input 0 is dropped", {{0, 1}}, {7, 8}, {7, 8}},
  };
  for (const Case& c : cases) {
    ManualHost host;
    CPBayDriver driver(nullptr, &host);
    Chain chain(host, driver);
    ASSERT_TRUE(driver.SetPatches(c.patches));
    chain.source.Send(c.input);
    ASSERT_EQ(chain.sink.Count(), 1u) << c.what;
    EXPECT_EQ(chain.sink.Last().slots, c.expected) << c.what;
  }
}

TEST(PBayDriver, HighlightBeforeOrAfterThePatchAndSolo) {
  ManualHost host;
  CPBayDriver driver(nullptr, &host);
  Chain chain(host, driver);
  const std::vector<SPatchPair> patches = {{2, 4}};
  ASSERT_TRUE(driver.SetPatches(patches));

  driver.SetHighlight(true, 2);  // before: channel 2 at full is moved to 4
  chain.source.Send({10, 20, 30, 40});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{10, 0, 30, 255}));

  // The patch runs first: channel 4 keeps max(40, 20) = 40 and channel 2 is emptied, then the
  // highlight lifts 2 to 255.
  driver.SetHighlight(false, 2);  // after: channel 2 itself
  chain.source.Send({10, 20, 30, 40});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{10, 255, 30, 40}));

  driver.SetSolo(true);
  chain.source.Send({10, 20, 30, 40});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{0, 255, 0, 0}));

  // Solo is still on, so slot 1 goes to 0 although the input has 10 there.
  driver.SetHighlight(false, 8);  // grows the frame to reach the channel
  chain.source.Send({10});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{0, 0, 0, 0, 0, 0, 0, 255}));

  driver.SetHighlight(false, 600);  // no such channel: no highlight
  driver.SetSolo(false);
  chain.source.Send({10});
  EXPECT_EQ(chain.sink.Last().slots, (Slots{10}));
}

TEST(PBayDriver, BlinkIs255For500MsThen0For500Ms) {
  ManualHost host;
  CPBayDriver driver(nullptr, &host);
  Chain chain(host, driver);
  driver.SetBlink(true);
  driver.SetHighlight(false, 1);
  const uint32_t start = host.Now();
  host.Advance(2100);  // own turns every 23 ms from the (empty) input
  ASSERT_GT(chain.sink.Count(), 80u);
  // Turns fall on multiples of 23 ms: the one at 483 still shows 255, the one at 506 shows 0.
  for (const Sink::Arrival& arrival : chain.sink.Arrivals()) {
    const uint32_t phase = (arrival.tick - start) % 1000;
    ASSERT_EQ(arrival.slots.size(), 1u);
    EXPECT_EQ(arrival.slots[0], phase < 500 ? 255 : 0) << "at " << arrival.tick - start;
  }
}

TEST(PBayDriver, HoldPassesInputUnpatchedAndStopsOwnTurns) {
  ManualHost host;
  CPBayDriver driver(nullptr, &host);
  Chain chain(host, driver);
  const std::vector<SPatchPair> patches = {{1, 2}};
  ASSERT_TRUE(driver.SetPatches(patches));
  driver.SetHold(true);
  chain.source.Send({50});
  host.Advance(200);
  ASSERT_EQ(chain.sink.Count(), 1u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{50}));
  // The latch took the input during the hold, so no new source frame is needed: one turn later the
  // 50 of channel 1 leaves on channel 2.
  driver.SetHold(false);
  host.Advance(23);
  ASSERT_EQ(chain.sink.Count(), 2u);
  EXPECT_EQ(chain.sink.Last().slots, (Slots{0, 50}));  // from the latch, patched
}

}  // namespace

}  // namespace patch_driver_test
