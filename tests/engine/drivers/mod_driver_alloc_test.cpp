// Frames flow through a chain of every kind of driver without a single heap
// allocation once the chain runs: this program replaces the global operator
// new to count them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/drivers/blackout_driver.h"
#include "engine/drivers/net_driver.h"
#include "engine/drivers/paced_drivers.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/drivers/patch_driver.h"
#include "engine/drivers/regulator_driver.h"
#include "engine/drivers/test_pattern_driver.h"
#include "tests/support/engine_support.h"
#include "tests/support/alloc_counting.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mod_driver_alloc_test {

namespace {

using engine_test::CountingSink;
using engine_test::ManualHost;

TEST(EngineAllocations, NonePerFrameInSteadyState) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  ManualHost host;
  CTestDriver test(nullptr, &host);
  CPBayDriver patch(nullptr, &host);
  CAttDriver attenuator(nullptr, &host);
  CBkoDriver blackout(nullptr, &host);
  CMonDriver monitor(nullptr, &host);
  CCslDriver console(nullptr, &host);
  CChsDriver chaser(nullptr, &host);
  CMidiDriver midi(nullptr, &host);
  CRegDriver regulator(nullptr, &host);
  CNetDriver network(nullptr, &host);
  CSerCtlDriver serial(nullptr, &host);
  CountingSink sink;
  CModDriver* const chain[] = {&test,   &patch, &attenuator, &blackout, &monitor, &console,
                               &chaser, &midi,  &regulator,  &network,  &serial};
  for (size_t i = 0; i + 1 < std::size(chain); ++i) {
    ASSERT_TRUE(chain[i]->GetOutPort()->Connect(chain[i + 1]->GetInPort()));
  }
  ASSERT_TRUE(serial.GetOutPort()->Connect(&sink.port));

  const std::vector<SPatchPair> patches = {{5, 9}, {6, 9}, {1, 0}};
  ASSERT_TRUE(patch.SetPatches(patches));
  patch.SetHighlight(false, 20);
  patch.SetBlink(true);
  attenuator.SetMaster(200);
  attenuator.SetCallback(nullptr, [](void*, CDmxFrame&) {});
  blackout.SetLevels(10, 200);
  blackout.SetFadeTime(30.0f);  // a long fade: it runs all through the count
  blackout.SetActive(true);
  uint64_t seen = 0;
  ASSERT_TRUE(monitor.AddListener(
      {&seen, [](void* context, CDmxFrame&) { ++*static_cast<uint64_t*>(context); }}));
  console.SetCallback(nullptr, [](void*, CDmxFrame& frame) { frame.SetValue(30, 2, 1, 0x1234); });
  chaser.SetCallback({nullptr, [](void*, CDmxFrame&) { return false; }});
  midi.SetCallback(nullptr, [](void*, CDmxFrame&) {});
  regulator.SetRate(30);

  // Own turns: one test frame, then the patch bay's generator paces the chain.
  test.SetPattern(512, 5, 200, 0);
  host.Advance(200);  // warm-up
  const uint64_t frames_before = sink.frames;
  g_counting = true;
  host.Advance(1000 * CPlomTurnGen::kTurnMs);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_GT(sink.frames - frames_before, 600u);  // the regulator lets 30 a second through

  // Continuous input: the test driver at 40 frames a second.
  test.SetPattern(512, 6, 255, 40);
  host.Advance(200);
  const uint64_t seen_before = seen;
  g_counting = true;
  host.Advance(1000 * 25);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_GE(seen - seen_before, 1000u);
}

}  // namespace

}  // namespace mod_driver_alloc_test
