// An equipment module plays a looping scene with fades, oscillators and two
// effect scripts without a single heap allocation per turn once it runs:
// this program replaces the global operator new to count them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/alloc_counting.h"
#include "tests/support/engine_support.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/file_support.h"

// Compiled on its own: its helpers keep to themselves all the same.
namespace eq_playback_alloc_test {

namespace {

using engine_test::CountingSink;
using engine_test::ManualHost;

TEST(EqPlaybackAllocations, NonePerTurnInSteadyState) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  ManualHost host;
  const uint16_t bases[] = {1, 17, 33, 49};
  eq_playback_rig::PlaybackRig rig(host, file_test::ReadSourceFile("resources/Equipments/sample-moving-head.qvdef"),
                                   bases);
  ASSERT_TRUE(rig.Ok());
  ASSERT_EQ(rig.AddEffect("Circle", file_test::ReadSourceFile("resources/Effects/Circle"), {0, 1, 2, 3}), 0);
  ASSERT_EQ(rig.AddEffect("Chase", file_test::ReadSourceFile("resources/Effects/Chase"), {0, 1, 2, 3}), 1);
  // Two steps on every control (a fade up, then a fade down), looping, so
  // that entries wait, fade, go idle and start again all through the count.
  for (size_t u = 0; u < rig.set.InstrumentCount(); ++u) {
    for (size_t k = 0; k < rig.set.ControlCount(); ++k) {
      rig.set.SetStep(nullptr, 0, u, k, 0, {0xC000, 1, 3});
      rig.set.SetStep(nullptr, 0, u, k, 1, {0x1000, 0, 2});
    }
  }
  rig.set.SetSceneLoop(nullptr, 0, true);
  const int pan = rig.Entry("Pan");
  const int tilt = rig.Entry("Tilt");
  ASSERT_GE(pan, 0);
  ASSERT_GE(tilt, 0);
  for (size_t u = 0; u < rig.set.InstrumentCount(); ++u) {
    rig.set.SetLfo(nullptr, 0, u, static_cast<size_t>(pan), {0, 0.5f, 1.5f, 0, 40, 50, 0});
    rig.set.SetLfo(nullptr, 0, u, static_cast<size_t>(tilt), {0, 0.5f, 0.7f, 90, 30, 25, 1});
  }
  CountingSink sink;
  ASSERT_TRUE(rig.driver.GetOutPort()->Connect(&sink.port));
  rig.Start();

  host.Advance(2000);  // warm-up: a whole loop of the scene
  const uint64_t before = sink.frames;
  g_counting = true;
  host.Advance(1000 * CPlomTurnGen::kTurnMs);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_EQ(sink.frames - before, 1000u);
}

}  // namespace

}  // namespace eq_playback_alloc_test
