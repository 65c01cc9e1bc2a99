// The effect engine's frame pass makes no heap allocation once its scripts
// have run a frame: this program replaces the global operator new to count
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/definitions/eq_profile.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/playback/eq_fx_engine.h"
#include "foundation/text/brace_text.h"
#include "tests/support/alloc_counting.h"
#include "tests/support/file_support.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_fx_engine_alloc_test {

namespace {

std::string ReadResource(const std::string& relative) {
  return file_test::ReadSourceFile("resources/" + relative);
}

TEST(EqFxEngineAllocations, NonePerFrameInSteadyState) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  engine_test::ManualHost host;
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(ReadResource("Equipments/sample-moving-head.qvdef"), tree));
  const CEqProfile profile(tree, 1);
  CEqScnSet set(host, CEqCtlChannelMap(tree));
  CEqFxEngine engine(host, set, profile);
  engine.SetEnabled(true);
  std::vector<uint16_t> all;
  for (uint16_t i = 0; i < 32; ++i) {
    set.AddInstrument(nullptr, -1, static_cast<uint16_t>(1 + 16 * i));
    all.push_back(i);
  }
  for (const char* name : {"Circle", "Chase", "Pulse"}) {
    const int32_t index =
        set.InsertEffect(nullptr, set.EffectCount(),
                         ParseEffect(name, ReadResource(std::string("Effects/") + name)));
    ASSERT_GE(index, 0) << name;
    set.SetEffectInstruments(nullptr, static_cast<size_t>(index), all);
  }
  ASSERT_GE(set.InsertScene(nullptr, 0, set.NewScene()), 0);
  engine.StartScene(0);

  CDmxFrame frame;
  frame.SetLength(513);
  host.Lock();
  engine.Compute(frame);  // the scripts' arrays reach their size
  g_counting = true;
  for (int turn = 0; turn < 1000; ++turn) {
    host.Stall(23);
    engine.Compute(frame);
  }
  g_counting = false;
  host.Unlock();
  EXPECT_EQ(g_allocations.exchange(0), 0u);
}

}  // namespace

}  // namespace eq_fx_engine_alloc_test
