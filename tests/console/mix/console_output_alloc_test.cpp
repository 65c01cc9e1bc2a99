// A running crossfade with per-channel times on every channel and the scene
// mix on computes 1,000 turns without a single heap allocation: this program
// replaces the global operator new to count them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drivers/paced_drivers.h"
#include "tests/support/alloc_counting.h"
#include "tests/support/console_support.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_output_alloc_test {

namespace {

using console_test::ConsoleEngine;
using engine_test::CountingSink;
using engine_test::ManualHost;
using engine_test::Source;

TEST(ConsoleAllocations, NonePerTurnOfARunningFadeWithTheSceneMix) {
  ASSERT_EQ(CountedProbeAllocations(), 1u) << "the counter sees what it should";
  ManualHost host;
  ConsoleEngine console(&host);
  console.AddScenes(16);
  console.TimeEveryChannel(60.0f);  // the fade runs all through the count
  console.SpreadModes();
  LRecRef(console.state.Root()).SetU8(nullptr, kCslSceneDisplay, 1);
  console.output.SetSceneMix(true);
  console.output.SetMasterType(MasterType::kLevels);
  console.output.SetMaster(200);

  CCslDriver driver(nullptr, &host);
  Source source;
  CountingSink sink;
  ASSERT_TRUE(source.Port()->Connect(driver.GetInPort()));
  ASSERT_TRUE(driver.GetOutPort()->Connect(&sink.port));
  driver.SetCallback(&console.output, &CCslOutput::Compute);
  const std::vector<uint8_t> input(512, 200);  // every scene-mix slot up
  source.Send(input);

  CDmxFrame scene;
  scene.SetLength(513);
  for (uint32_t k = 1; k <= 512; ++k) scene[k] = static_cast<uint8_t>(k);
  console.output.StartCrossfade(0, &scene);
  host.Advance(200);  // warm-up
  ASSERT_FALSE(console.fader.IsIdle());
  const uint64_t frames_before = sink.frames;
  g_counting = true;
  host.Advance(1000 * CPlomCrossFader::kTickMs);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  EXPECT_GE(sink.frames - frames_before, 1000u);
  EXPECT_FALSE(console.fader.IsIdle());
  driver.SetCallback(nullptr, nullptr);
}

}  // namespace

}  // namespace console_output_alloc_test
