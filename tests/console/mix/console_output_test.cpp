#include "console/mix/console_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/mix/cross_fader.h"
#include "console/mix/scene_level_cache.h"
#include "console/mix/xfade_banks.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "foundation/records/rec.h"
#include "foundation/threads/async_event.h"
#include "tests/support/manual_host.h"

namespace {

using engine_test::ManualHost;

// A console's engine side as its window puts it together: the crossfader
// tells the output computation of its ticks, so it goes first.
struct Console {
  Console()
      : banks(&host, &state),
        cache(&host, &scenes),
        notifier(nullptr, &host),
        output(nullptr, &host, state, banks, fader, cache, &notifier),
        fader(&output, &host) {
    fader.SetWaitTime(0.0f);
  }
  void SetStateByte(uint8_t field, uint8_t value) { LRecRef(state.Root()).SetU8(nullptr, field, value); }
  // Computes one output from an input of the given slots (1 first).
  CDmxFrame& Compute(std::initializer_list<uint8_t> input) {
    frame.SetLength(1 + static_cast<uint32_t>(input.size()));
    uint32_t k = 1;
    for (uint8_t v : input) frame[k++] = v;
    LHostLock lock(host);
    output.ComputeOutput(frame);
    return frame;
  }
  ManualHost host;
  CCslState state;
  CSceneSet scenes;
  CCslXfadeBanks banks;
  CCslSceneLevelCache cache;
  LAsyncEvent notifier;
  CCslOutput output;
  CPlomCrossFader fader;
  CDmxFrame frame;
};

TEST(ConsoleOutput, TheMasterTypeSaysWhatTheMasterScales) {
  Console c;
  c.SetStateByte(kCslAllModes, 3);  // Thru
  c.output.SetMasterType(MasterType::kOutput);
  c.output.SetMaster(0);
  EXPECT_EQ(c.Compute({90})[1], 90);  // Thru never meets the output master

  c.SetStateByte(kCslAllModes, 0);  // Mix: the input is scaled too
  c.state.SetGroupLevel(nullptr, 0, 0, 255);
  c.output.SetMaster(128);
  EXPECT_EQ(c.Compute({90, 200})[1], 128);
  EXPECT_EQ(c.Compute({90, 200})[2], 100);

  c.output.SetMasterType(MasterType::kLevels);  // only the console levels
  EXPECT_EQ(c.Compute({90, 200})[1], 128);
  EXPECT_EQ(c.Compute({90, 200})[2], 200);
  c.output.SetMasterType(MasterType::kNone);
  EXPECT_EQ(c.Compute({90, 200})[1], 255);
}

TEST(ConsoleOutput, AnInputMasterSlotSetsTheMasterOnlyWhenItsByteChanges) {
  Console c;
  c.output.SetInputSlots({.master = 3});
  c.Compute({0, 0, 255});
  EXPECT_EQ(c.output.Master(), 256u);
  c.Compute({0, 0, 0});
  EXPECT_EQ(c.output.Master(), 0u);
  c.Compute({0, 0, 128});
  EXPECT_EQ(c.output.Master(), 128u);
  c.output.SetMaster(200);  // the slider
  c.Compute({0, 0, 128});
  EXPECT_EQ(c.output.Master(), 200u);
  c.Compute({0});  // a missing slot reads 0
  EXPECT_EQ(c.output.Master(), 0u);
}

TEST(ConsoleOutput, ACrossfaderSlotTheInputLosesClosesTheCrossfaderOnce) {
  Console c;
  c.output.SetInputSlots({.main_xfade = 4});
  c.Compute({0, 0, 0, 255});
  EXPECT_EQ(c.output.PositionA(), 256u);
  EXPECT_EQ(c.output.PositionB(), 256u);  // not dual: B follows A
  EXPECT_EQ(c.output.TakeChangeFlags(), 0u);  // already there
  c.Compute({0, 0, 0, 51});
  EXPECT_EQ(c.output.PositionA(), 51u);
  EXPECT_EQ(c.output.TakeChangeFlags(),
            CCslOutput::kPositionsChanged | CCslOutput::kPositionAChanged | CCslOutput::kFromInput);
  c.Compute({0, 0});
  EXPECT_EQ(c.output.PositionA(), 0u);
  EXPECT_EQ(c.output.TakeChangeFlags(), CCslOutput::kPositionsChanged | CCslOutput::kPositionAChanged |
                                            CCslOutput::kFromInput | CCslOutput::kBothZeroByInput);
  c.output.SetXfadePositions(200, 200, false);  // the user takes over
  EXPECT_EQ(c.output.TakeChangeFlags(), CCslOutput::kPositionsChanged | CCslOutput::kPositionAChanged);
  c.Compute({0, 0});
  EXPECT_EQ(c.output.PositionA(), 200u);

  // Dual: the sub crossfader slot drives B.
  c.output.SetDualXfade(true);
  c.output.SetInputSlots({.main_xfade = 1, .sub_xfade = 2});
  c.Compute({255, 0});
  EXPECT_EQ(c.output.PositionA(), 256u);
  EXPECT_EQ(c.output.PositionB(), 200u);  // 0 was the byte last seen
  c.Compute({255, 255});
  EXPECT_EQ(c.output.PositionB(), 256u);
  EXPECT_EQ(c.output.TakeChangeFlags() & CCslOutput::kBothFullByInput, CCslOutput::kBothFullByInput);
}

TEST(ConsoleOutput, TheAutomaticTriggerFiresOnceOnEachEdge) {
  Console c;
  c.output.SetInputSlots({.auto_trigger = 2});
  const struct {
    uint8_t input;
    uint16_t flags;
  } steps[] = {{110, 0}, {255, 0},  // from unknown: no edge
               {0, CCslOutput::kAutoWentLow}, {99, 0}, {100, 0}, {127, 0},
               {128, CCslOutput::kAutoWentHigh}, {255, 0}, {110, 0}, {100, 0},
               {99, CCslOutput::kAutoWentLow}, {0, 0}, {120, 0}, {200, CCslOutput::kAutoWentHigh}};
  for (const auto& step : steps) {
    c.Compute({0, step.input});
    EXPECT_EQ(c.output.TakeChangeFlags(), step.flags) << int(step.input);
  }
}

TEST(ConsoleOutput, ChannelsPastTheChannelCountPassTheInput) {
  Console c;
  c.SetStateByte(kCslAllModes, 1);  // Exc: console levels only
  LRecRef(c.state.Root()).SetI32(nullptr, kCslChannelCount, 24);
  CDmxFrame& out = c.Compute(std::initializer_list<uint8_t>{});
  ASSERT_EQ(out.Length(), 513u);
  c.frame.SetLength(513);
  for (uint32_t k = 1; k <= 512; ++k) c.frame[k] = 77;
  {
    LHostLock lock(c.host);
    c.output.ComputeOutput(c.frame);
  }
  for (uint32_t k = 1; k <= 24; ++k) ASSERT_EQ(c.frame[k], 0) << k;
  for (uint32_t k = 25; k <= 512; ++k) ASSERT_EQ(c.frame[k], 77) << k;
}

TEST(ConsoleOutput, TheSceneMixPlaysEachSceneAtTheLevelOfItsInputSlot) {
  Console c;
  c.SetStateByte(kCslAllModes, 1);
  const uint8_t levels[3][2] = {{200, 100}, {255, 255}, {60, 90}};  // slots 1 and 2 of each scene
  for (const auto& scene : levels) {
    const auto n = static_cast<uint32_t>(c.scenes.AppendNew(nullptr));
    c.scenes.SetLevel(nullptr, n, 1, scene[0]);
    c.scenes.SetLevel(nullptr, n, 2, scene[1]);
  }
  c.output.SetSceneMix(true);
  c.output.SetInputSlots({.scene_mix = 10});
  const std::initializer_list<uint8_t> input = {0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 255};
  EXPECT_EQ(c.Compute(input)[1], 0);  // only while the scenes are shown

  c.SetStateByte(kCslSceneDisplay, 1);
  CDmxFrame& out = c.Compute(input);
  EXPECT_EQ(out[1], 101);  // max(200 x 129 / 256, 60): the second scene is at 0
  EXPECT_EQ(out[2], 90);   // max(100 x 129 / 256, 90)
  EXPECT_EQ(out[10], 0);   // Exc: the scene-mix slots themselves are console levels

  // Slots the input does not have play their scenes at 0.
  c.output.SetInputSlots({.scene_mix = 11});
  EXPECT_EQ(c.Compute(input)[1], 255);
  EXPECT_EQ(c.frame[2], 255);
}

TEST(ConsoleOutput, SingleViewShowsBankZeroWhileBankOneIsActive) {
  Console c;
  c.SetStateByte(kCslAllModes, 1);
  c.state.SetGroupLevel(nullptr, 0, 0, 180);
  c.banks.Refresh();
  c.output.SetXfadePositions(0, 0, false);
  EXPECT_EQ(c.Compute({0})[1], 0);  // bank 1
  c.SetStateByte(kCslSingleView, 1);
  EXPECT_EQ(c.Compute({0})[1], 180);
}

TEST(ConsoleOutput, ATimedCrossfadeRampsTheOutputAndEndsOnTheTargetWithoutAJump) {
  Console c;
  c.SetStateByte(kCslAllModes, 1);
  c.output.SetXfadePositions(0, 0, false);  // bank 1 (all zeros) shown
  CDmxFrame scene;
  scene.SetLength(3);
  scene[1] = 255;
  scene[2] = 100;
  c.output.StartCrossfade(0, &scene);
  std::vector<uint8_t> ramp;
  uint32_t lowest_position = 256;
  for (int turn = 0; turn < 50; ++turn) {
    c.host.Advance(CPlomCrossFader::kTickMs);
    ramp.push_back(c.Compute({0, 0})[1]);
    if (!c.fader.IsIdle()) lowest_position = std::min(lowest_position, c.output.PositionA());
  }
  EXPECT_TRUE(c.fader.IsIdle());
  for (size_t i = 1; i < ramp.size(); ++i) ASSERT_GE(ramp[i], ramp[i - 1]) << i;
  EXPECT_EQ(ramp[0], 5);  // 255 x 0.023, truncated
  EXPECT_EQ(ramp.back(), 255);
  EXPECT_EQ(c.frame[2], 100);
  EXPECT_GE(lowest_position, 1u);  // clamped while fading
  EXPECT_EQ(c.output.PositionA(), 256u);
  EXPECT_EQ(c.output.PositionB(), 256u);

  // Back towards bank 1, interrupted half-way, then towards bank 0 again:
  // each fade starts from what was being output.
  c.output.StartCrossfade(1, nullptr);  // fader group 1: zeros
  c.host.Advance(506);
  const uint8_t reached = c.Compute({0, 0})[1];
  EXPECT_NEAR(reached, 255 - 129, 1);
  c.output.StartCrossfade(0, &scene);
  c.host.Advance(CPlomCrossFader::kTickMs);
  EXPECT_GE(c.Compute({0, 0})[1], reached);
  EXPECT_LE(c.frame[1], reached + 10);
}

TEST(ConsoleOutput, ThePositionsReachTheTargetOnlyWhenTheWaitHasRunOut) {
  Console c;
  c.output.SetXfadePositions(256, 256, false);
  c.fader.SetWaitTime(1.0f);
  c.fader.SetUpFade(0.5f);
  c.fader.SetDownFade(0.5f);
  c.output.StartCrossfade(1, nullptr);
  c.host.Advance(23);
  EXPECT_EQ(c.output.PositionA(), 244u);  // (1 - 23 / 500) x 256: bank 1 is the target
  c.host.Advance(600);
  EXPECT_EQ(c.fader.Progress(), 1.0f);
  EXPECT_EQ(c.output.PositionA(), 1u);  // the wait runs on
  c.host.Advance(500);
  EXPECT_TRUE(c.fader.IsIdle());
  EXPECT_EQ(c.output.PositionA(), 0u);
  EXPECT_EQ(c.output.PositionB(), 0u);
}

TEST(ConsoleOutput, AWatchedInputNotifiesOncePerChange) {
  Console c;
  c.output.SetInputWatch(true);
  c.Compute({1, 2});
  EXPECT_TRUE(c.notifier.IsPending());
  EXPECT_EQ(c.output.InputShown().Length(), 3u);
  EXPECT_EQ(c.output.InputShown()[2], 2);
  c.notifier.Cancel();
  c.Compute({1, 2});
  EXPECT_FALSE(c.notifier.IsPending());
  c.Compute({1, 3});
  EXPECT_TRUE(c.notifier.IsPending());
  c.notifier.Cancel();
}

}  // namespace
