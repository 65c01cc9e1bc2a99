#include "equipment/playback/eq_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/engine_support.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_playback_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using eq_playback_rig::PlaybackRig;

const uint16_t kBases[] = {1, 17};

uint32_t Wide(const engine_test::Sink& sink, uint32_t slot) {
  const std::vector<uint8_t>& slots = sink.Last().slots;
  return uint32_t{slots[slot - 1]} << 8 | slots[slot];
}

// The sample Circle, written out from its script: the phase advances by
// speed (turns per second) x t, instrument u of n is `spread` of a turn
// spread over all of them ahead, and pan and tilt swing by half the size
// about their level, clamped to the range and truncated to 16 bits.
uint32_t CircleLevel(double centre, double size, double speed, double spread, int unit, int units,
                     double seconds, bool tilt) {
  double phase = speed * seconds;
  phase -= std::floor(phase);
  const double a = (phase + unit * spread / units) * 6.2831853;
  double out = centre / 65535.0 + size * 0.5 * (tilt ? std::sin(a) : std::cos(a));
  out = std::clamp(out, 0.0, 1.0);
  return static_cast<uint32_t>(out * 65535.0);
}

TEST(EqPlayback, CircleOnTwoMovingHeadsReachesTheOutputAsItsFormulaSays) {
  ManualHost host;
  PlaybackRig rig(host, file_test::ReadSourceFile("resources/Equipments/sample-moving-head.qvdef"), kBases);
  ASSERT_TRUE(rig.Ok());
  // Half a turn a second (the value list holds what the script gets: the
  // window shows 30 a minute), 20 % wide, the heads half a turn apart.
  const float values[] = {0.5f, 20, 50};
  ASSERT_EQ(rig.AddEffect("Circle", file_test::ReadSourceFile("resources/Effects/Circle"), {0, 1}, values), 0);
  rig.SetLevel("Pan", 0x8000);
  rig.SetLevel("Tilt", 0x4000);
  Chain chain(host, rig.driver);
  rig.Start();

  uint32_t last = 0;
  for (const uint32_t ms : {0u, 250u, 1100u}) {
    host.Advance(ms - last);
    last = ms;
    chain.source.Send({});  // a merge at exactly this moment; the input is empty
    for (int u = 0; u < 2; ++u) {
      const uint32_t pan = rig.Slot(u, "Pan");
      const uint32_t tilt = rig.Slot(u, "Tilt");
      ASSERT_NE(pan, 0u);
      const double s = ms / 1000.0;
      EXPECT_NEAR(Wide(chain.sink, pan), CircleLevel(0x8000, 0.2, 0.5, 0.5, u, 2, s, false), 1)
          << "pan of unit " << u << " at " << ms << " ms";
      EXPECT_NEAR(Wide(chain.sink, tilt), CircleLevel(0x4000, 0.2, 0.5, 0.5, u, 2, s, true), 1)
          << "tilt of unit " << u << " at " << ms << " ms";
    }
  }
  // Slots no instrument covers pass the input.
  std::vector<uint8_t> input(34, 0);
  input[33] = 9;
  chain.source.Send(input);
  EXPECT_EQ(chain.sink.Last().slots[33], 9);
}

TEST(EqPlayback, ScriptsReadTheLevelsTheOscillatorsMoved) {
  ManualHost host;
  PlaybackRig rig(host, file_test::ReadSourceFile("resources/Equipments/sample-moving-head.qvdef"), kBases);
  ASSERT_TRUE(rig.Ok());
  ASSERT_EQ(rig.AddEffect("Chase", file_test::ReadSourceFile("resources/Effects/Chase"), {0, 1}), 0);
  rig.SetLevel("Dimmer", 100);
  Chain chain(host, rig.driver);
  rig.Start();
  const int dimmer = rig.Entry("Dimmer");
  ASSERT_GE(dimmer, 0);
  for (size_t u = 0; u < 2; ++u) {  // a still sine at its crest, 10 % deep: +1638, so +25
    rig.runner.SetOscDepth(u, static_cast<size_t>(dimmer), 10);
    rig.runner.SetOscPhase(u, static_cast<size_t>(dimmer), 90);
  }
  chain.source.Send({});
  // The chase lights the first instrument (with the offset the oscillator
  // gave it) and darkens the second: an offset added after the script would
  // light it again.
  EXPECT_EQ(chain.sink.Last().slots[rig.Slot(0, "Dimmer") - 1], 125);
  EXPECT_EQ(chain.sink.Last().slots[rig.Slot(1, "Dimmer") - 1], 0);
}


TEST(EqPlayback, AfterTheLinkGoesTheDriverCallsNoPartOfTheModule) {
  ManualHost host;
  PlaybackRig rig(host, file_test::ReadSourceFile("resources/Equipments/sample-moving-head.qvdef"), kBases);
  ASSERT_TRUE(rig.Ok());
  ASSERT_EQ(rig.AddEffect("Circle", file_test::ReadSourceFile("resources/Effects/Circle"), {0, 1}), 0);
  rig.SetLevel("Pan", 0x8000);
  Chain chain(host, rig.driver);
  rig.link.reset();  // as the window does before its player and engine go
  rig.Start();
  host.Advance(100);
  chain.source.Send({});
  EXPECT_EQ(Wide(chain.sink, rig.Slot(0, "Pan")), 0u);  // neither the step nor the circle
  EXPECT_EQ(Wide(chain.sink, rig.Slot(1, "Tilt")), 0u);
}

}  // namespace

}  // namespace eq_playback_test
