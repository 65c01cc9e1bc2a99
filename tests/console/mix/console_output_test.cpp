/*
 * Runs the console's output computation through a fixture that wires up state, scene, bank, cache,
 * notifier and crossfader objects on a manual host. Each turn fills one DMX frame with an input,
 * and the computation replaces it in place with the output, so a test that needs the input
 * afterwards has to copy it first. Most tests set modes, positions or input slots and compare
 * bytes with hand-worked values. The randomised suite at the end instead compares every slot with
 * a slow reference model, for manual positions and for fades caught part-way.
 */
#include "console/mix/console_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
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

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_output_test {

namespace {

using engine_test::ManualHost;

// A console's engine side as its window puts it together: the crossfader
// tells the output computation of its ticks, so it goes first.
struct Console {
  // Members are built in declaration order, so output is handed fader before fader is constructed.
  // That only works while output's constructor does no more than keep hold of it.
  Console()
      : banks(&host, &state),
        cache(&host, &scenes),
        notifier(nullptr, &host),
        output(nullptr, &host, state, banks, fader, cache, &notifier),
        fader(&output, &host) {
    // With no wait, a fade goes idle on the tick that ends its ramps. The test that needs the wait
    // sets its own.
    fader.SetWaitTime(0.0f);
  }
  void SetStateByte(uint8_t field, uint8_t value) { LRecRef(state.Root()).SetU8(nullptr, field, value); }
  // Computes one output from an input of the given slots (1 first).
  CDmxFrame& Compute(std::initializer_list<uint8_t> input) {
    // The extra slot is the start code in slot 0, which is not written here: {90} gives a length
    // of 2 with 90 in slot 1.
    frame.SetLength(1 + static_cast<uint32_t>(input.size()));
    uint32_t k = 1;
    for (uint8_t v : input) frame[k++] = v;
    // Held until the return. The reference handed back is to the one shared frame, so the next
    // call overwrites the result.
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
  // The master is 0 here, so any scaling would have turned the 90 into 0.
  EXPECT_EQ(c.Compute({90})[1], 90);  // Thru never meets the output master

  c.SetStateByte(kCslAllModes, 0);  // Mix: the input is scaled too
  c.state.SetGroupLevel(nullptr, 0, 0, 255);
  c.output.SetMaster(128);
  // The level 255 beats the input 90, then (255 x 128 + 128) / 256 gives 128.
  EXPECT_EQ(c.Compute({90, 200})[1], 128);
  EXPECT_EQ(c.Compute({90, 200})[2], 100);

  c.output.SetMasterType(MasterType::kLevels);  // only the console levels
  EXPECT_EQ(c.Compute({90, 200})[1], 128);
  // The input 200 is compared unscaled with a console level of 0, so the master of 128 does not
  // touch it.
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
  // Byte 128 becomes master 128, while the scene mix takes the same byte as factor 129. The two
  // conversions differ.
  c.Compute({0, 0, 128});
  EXPECT_EQ(c.output.Master(), 128u);
  c.output.SetMaster(200);  // the slider
  // The byte equals the one seen last, so the slider's 200 stands. Applying the slot on every
  // frame would undo the slider at once.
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
  // Nothing moved, so nothing is flagged, although the position was driven by the input.
  EXPECT_EQ(c.output.TakeChangeFlags(), 0u);  // already there
  c.Compute({0, 0, 0, 51});
  EXPECT_EQ(c.output.PositionA(), 51u);
  EXPECT_EQ(c.output.TakeChangeFlags(),
            CCslOutput::kPositionsChanged | CCslOutput::kPositionAChanged | CCslOutput::kFromInput);
  // This frame has length 3, so slot 4 is missing and counts as 0. That differs from the 51 seen
  // before and moves the position to 0.
  c.Compute({0, 0});
  EXPECT_EQ(c.output.PositionA(), 0u);
  EXPECT_EQ(c.output.TakeChangeFlags(), CCslOutput::kPositionsChanged | CCslOutput::kPositionAChanged |
                                            CCslOutput::kFromInput | CCslOutput::kBothZeroByInput);
  c.output.SetXfadePositions(200, 200, false);  // the user takes over
  EXPECT_EQ(c.output.TakeChangeFlags(), CCslOutput::kPositionsChanged | CCslOutput::kPositionAChanged);
  // The slot is still missing, so the byte last seen stays 0 and the user's 200 is kept. The
  // closing happens on the change, not on each frame without the slot.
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

TEST(ConsoleOutput, AFrameEndingJustBeforeTheCrossfaderSlotHasLostIt) {
  Console c;
  c.output.SetInputSlots({.main_xfade = 4});
  c.Compute({0, 0, 0, 51});  // slot 4 is the frame's last
  EXPECT_EQ(c.output.PositionA(), 51u);
  // A bounds test that accepts an index equal to the length would read this 128 and leave the
  // crossfader part open instead of closing it.
  c.frame[4] = 128;  // left behind past the end of the next, shorter frame
  c.Compute({0, 0, 0});  // length 4: slots 1 to 3
  EXPECT_EQ(c.output.PositionA(), 0u) << "the lost slot closes the crossfader, whatever lies past the frame";
  c.output.SetXfadePositions(200, 200, false);  // the user takes over
  c.Compute({0, 0, 0});
  EXPECT_EQ(c.output.PositionA(), 200u);
  // Coming back with 255 is a change from the 0 that the lost slot counted as, so the input takes
  // the position again.
  c.Compute({0, 0, 0, 255});  // the slot is back
  EXPECT_EQ(c.output.PositionA(), 256u);
}

TEST(ConsoleOutput, TheAutomaticTriggerFiresOnceOnEachEdge) {
  Console c;
  c.output.SetInputSlots({.auto_trigger = 2});
  // The trigger has two thresholds: 128 and up is high, below 100 is low, and 100 to 127 keeps the
  // last state. So 110 after 255 and 120 after 0 raise no flag, and an input hovering around one
  // threshold cannot fire repeatedly.
  const struct {
    uint8_t input;
    uint16_t flags;
  } steps[] = {{110, 0}, {255, 0},  // from unknown: no edge
               {0, CCslOutput::kAutoWentLow}, {99, 0}, {100, 0}, {127, 0},
               {128, CCslOutput::kAutoWentHigh}, {255, 0}, {110, 0}, {100, 0},
               {99, CCslOutput::kAutoWentLow}, {0, 0}, {120, 0}, {200, CCslOutput::kAutoWentHigh}};
  for (const auto& step : steps) {
    c.Compute({0, step.input});
    // Taking the flags also clears them, so each step sees only its own edge.
    EXPECT_EQ(c.output.TakeChangeFlags(), step.flags) << int(step.input);
  }
}

TEST(ConsoleOutput, ChannelsPastTheChannelCountPassTheInput) {
  Console c;
  c.SetStateByte(kCslAllModes, 1);  // Exc: console levels only
  LRecRef(c.state.Root()).SetI32(nullptr, kCslChannelCount, 24);
  CDmxFrame& out = c.Compute(std::initializer_list<uint8_t>{});
  // The output has all 512 channels and the start code even when the input is nothing but a start
  // code.
  ASSERT_EQ(out.Length(), 513u);
  // Filled by hand, since Compute takes its slots as a written-out list. The lock Compute would
  // take is therefore taken here.
  c.frame.SetLength(513);
  for (uint32_t k = 1; k <= 512; ++k) c.frame[k] = 77;
  {
    LHostLock lock(c.host);
    c.output.ComputeOutput(c.frame);
  }
  // Channels 1 to 24 show their console level, 0, in place of the input's 77.
  for (uint32_t k = 1; k <= 24; ++k) ASSERT_EQ(c.frame[k], 0) << k;
  for (uint32_t k = 25; k <= 512; ++k) ASSERT_EQ(c.frame[k], 77) << k;
}

TEST(ConsoleOutput, TheSceneMixPlaysEachSceneAtTheLevelOfItsInputSlot) {
  Console c;
  c.SetStateByte(kCslAllModes, 1);
  const uint8_t levels[3][2] = {{200, 100}, {255, 255}, {60, 90}};  // slots 1 and 2 of each scene
  for (const auto& scene : levels) {
    // The scene's place in the list decides its slot: scene n plays at the level in slot scene_mix
    // + n, here slots 10, 11 and 12.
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
  // The scenes move up one slot: the first reads slot 11, which is 0, the second slot 12, which is
  // 255, and the third slot 13, which the input lacks.
  EXPECT_EQ(c.Compute(input)[1], 255);
  EXPECT_EQ(c.frame[2], 255);
}

// One scene holding levels 0..255 twice, at every input byte: each channel
// gives its level scaled by the byte taken as 0..256 (rounded), then rounded
// to a level.
TEST(ConsoleOutput, TheSceneMixScalesEveryLevelByEveryInputByte) {
  Console c;
  c.SetStateByte(kCslAllModes, 1);  // Exc: the output is the scene mix alone
  c.SetStateByte(kCslSceneDisplay, 1);
  uint8_t scene[513] = {};
  // The levels wrap after 256 channels: slot 256 holds 255 and slot 257 holds 0 again.
  for (uint32_t k = 1; k <= 512; ++k) scene[k] = static_cast<uint8_t>(k - 1);
  c.scenes.SetLevels(nullptr, static_cast<uint32_t>(c.scenes.AppendNew(nullptr)), scene, 513);
  c.output.SetSceneMix(true);
  c.output.SetInputSlots({.scene_mix = 1});
  for (uint32_t in = 0; in <= 255; ++in) {
    c.Compute({static_cast<uint8_t>(in)});
    // Maps 0 to 0, 128 to 129 and 255 to 256, so a full input byte leaves the scene's levels
    // unchanged.
    const uint32_t factor = (in * 256 + 127) / 255;
    for (uint32_t k = 1; k <= 512; ++k) {
      ASSERT_EQ(c.frame[k], ((k - 1) % 256 * factor + 128) / 256) << "level " << (k - 1) % 256 << ", input " << in;
    }
  }
}

TEST(ConsoleOutput, SingleViewShowsBankZeroWhileBankOneIsActive) {
  Console c;
  c.SetStateByte(kCslAllModes, 1);
  c.state.SetGroupLevel(nullptr, 0, 0, 180);
  c.banks.Refresh();
  c.output.SetXfadePositions(0, 0, false);
  EXPECT_EQ(c.Compute({0})[1], 0);  // bank 1
  // Position 0 gives bank 0 no share of the mix. Single view sets the positions aside and shows
  // bank 0 in full.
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
  // 50 ticks of 23 ms make 1150 ms, enough for the fade to end at 1012 ms and for the output to be
  // seen resting on its target.
  for (int turn = 0; turn < 50; ++turn) {
    c.host.Advance(CPlomCrossFader::kTickMs);
    ramp.push_back(c.Compute({0, 0})[1]);
    // Only positions during the fade count. Once idle, the position stands on the target and is
    // checked separately below.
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
  // 22 ticks of 23 ms, so the factor is 0.506 and the output has dropped by about 129 of 255.
  c.host.Advance(506);
  const uint8_t reached = c.Compute({0, 0})[1];
  EXPECT_NEAR(reached, 255 - 129, 1);
  c.output.StartCrossfade(0, &scene);
  c.host.Advance(CPlomCrossFader::kTickMs);
  EXPECT_GE(c.Compute({0, 0})[1], reached);
  // One tick covers only 0.023 of the way left, about 3 steps. A fade that began from a bank's
  // full level would jump far past 10.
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
  // The ramps end after 500 ms, but the position is held one step short of 0 until the one-second
  // wait is over. Reaching 0 therefore marks the real end of the crossfade.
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
  // Three slots are the start code and the two inputs. The shown input is kept apart from the
  // frame, which by now holds 513 slots of output.
  EXPECT_EQ(c.output.InputShown().Length(), 3u);
  EXPECT_EQ(c.output.InputShown()[2], 2);
  // Clears the pending notice, so the next check can only see one raised by the following frame.
  c.notifier.Cancel();
  c.Compute({1, 2});
  EXPECT_FALSE(c.notifier.IsPending());
  c.Compute({1, 3});
  EXPECT_TRUE(c.notifier.IsPending());
  c.notifier.Cancel();
}

// What one output slot should be, written out the long way from the console
// model, one channel and one scene at a time.
struct ReferenceTurn {
  // Channels at or past this count pass the input straight through.
  uint32_t channel_count;
  // Below kAllModesPerChannel it applies to all channels. Otherwise each channel uses its entry in
  // channel_modes.
  uint8_t all_modes;
  const std::vector<uint8_t>* channel_modes;
  MasterType master_type;
  // 0 to 256, where 256 is full and changes nothing.
  uint32_t master;
  bool scene_mix;  // shown and on
  // Slot of the first scene, counted from 1. Scene n reads the slot n places further on.
  uint16_t scene_mix_slot;
  const std::vector<std::array<uint8_t, 512>>* scenes;

  // Rounds to the nearest level for m from 0 to 256: 200 at 128 gives 100, and m = 256 gives x
  // back exactly.
  static uint32_t Scale(uint32_t x, uint32_t m) { return (x * m + 128) / 256; }

  // `levels`: the console level of each channel before the master.
  std::vector<uint8_t> Output(const CDmxFrame& input, const std::array<uint8_t, 512>& levels) const {
    // A slot past the end of the input reads 0, for channels and scene levels alike.
    const auto slot = [&](uint32_t k) -> uint32_t { return k < input.Length() ? input[k] : 0; };
    std::vector<uint8_t> out(513);
    out[0] = input.Length() > 0 ? input[0] : 0;
    for (uint32_t c = 0; c < 512; ++c) {
      const uint32_t in = slot(c + 1);
      // Decided before anything else, so neither mode, scenes nor master reach these channels.
      if (c >= channel_count) {
        out[c + 1] = static_cast<uint8_t>(in);
        continue;
      }
      // The levels master is applied before the scenes join, so it never dims them: a level of 200
      // at master 128 counts as 100, and a scene at 150 then wins.
      uint32_t v = Scale(levels[c], master_type == MasterType::kLevels ? master : 256);
      for (size_t n = 0; scene_mix && n < scenes->size(); ++n) {
        const uint32_t at = slot(scene_mix_slot + static_cast<uint32_t>(n));
        v = std::max(v, Scale((*scenes)[n][c], (at * 256 + 127) / 255));
      }
      uint32_t mode = all_modes < kAllModesPerChannel ? all_modes : (*channel_modes)[c];
      // Mode bytes past 4 count as mix.
      if (mode >= 5) mode = 0;
      uint32_t r = 0;
      switch (mode) {
        case 1: r = v; break;
        // The input scales the level, and 255 keeps it whole: input 128 with level 100 gives 12927
        // / 255 = 50.
        case 2: r = (in * v + 127) / 255; break;
        case 3: r = in; break;
        case 4: r = std::min<uint32_t>(in + v, 255); break;
        default: r = std::max(in, v); break;
      }
      // Thru is left out, so the input passes whatever the output master says.
      if (mode != 3) r = Scale(r, master_type == MasterType::kOutput ? master : 256);
      out[c + 1] = static_cast<uint8_t>(r);
    }
    return out;
  }
};

struct RandomCase {
  uint32_t seed;
  MasterType master_type;
  uint32_t master;
  uint32_t scenes;
  bool timed;  // a crossfade running, else the manual positions
};

// GoogleTest finds this by argument lookup and names a failing case by its seed instead of dumping
// its bytes.
void PrintTo(const RandomCase& c, std::ostream* os) { *os << "seed " << c.seed; }

class ConsoleOutputAgainstReference : public ::testing::TestWithParam<RandomCase> {};

// Random levels, modes (per channel or for all, bytes past 4 among them),
// scenes, scene-mix levels (0 among them), channel counts and input lengths:
// every output byte is the reference's.
TEST_P(ConsoleOutputAgainstReference, EveryOutputByteMatches) {
  const RandomCase& rc = GetParam();
  // The seed fixes the sequence of draws. Adding, removing or reordering a draw changes all that
  // follows it, and with it what each seed covers.
  std::mt19937 rng(rc.seed);
  const auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  // About a quarter of the bytes are forced to 0, so dark channels and scenes at 0 turn up often.
  const auto byte = [&]() { return static_cast<uint8_t>(below(4) == 0 ? 0 : below(256)); };
  Console c;

  std::vector<std::array<uint8_t, 512>> scenes(rc.scenes);
  for (auto& levels : scenes) {
    uint8_t frame[513] = {};
    // Channel k sits in slot k + 1 of the frame, and the start code in slot 0 stays 0.
    for (uint32_t k = 0; k < 512; ++k) frame[k + 1] = levels[k] = byte();
    c.scenes.SetLevels(nullptr, static_cast<uint32_t>(c.scenes.AppendNew(nullptr)), frame, 513);
  }
  std::vector<uint8_t> modes(512);
  const uint8_t modes_past_add[] = {5, 6, 128, 255};  // all mix
  for (uint32_t k = 0; k < 512; ++k) {
    modes[k] = below(6) == 0 ? modes_past_add[below(4)] : static_cast<uint8_t>(below(5));
    c.state.SetChannelMode(nullptr, k, modes[k]);
  }
  const auto all_modes = static_cast<uint8_t>(below(3) == 0 ? below(5) : 255);
  c.SetStateByte(kCslAllModes, all_modes);
  const uint32_t channel_count = below(2) == 0 ? 512 : 1 + below(512);
  LRecRef(c.state.Root()).SetI32(nullptr, kCslChannelCount, static_cast<int32_t>(channel_count));
  for (uint32_t g = 0; g < 2; ++g) {
    for (uint32_t k = 0; k < 512; ++k) c.state.SetGroupLevel(nullptr, g, k, byte());
  }
  c.banks.Refresh();
  c.SetStateByte(kCslSceneDisplay, 1);
  const bool single_view = below(4) == 0;
  c.SetStateByte(kCslSingleView, single_view ? 1 : 0);
  // Can lie near the end of the frame, so with several scenes the later ones may read slots that
  // do not exist and play at 0.
  const auto scene_mix_slot = static_cast<uint16_t>(1 + below(512));
  c.output.SetSceneMix(rc.scenes > 0);
  c.output.SetInputSlots({.scene_mix = scene_mix_slot});
  c.output.SetMasterType(rc.master_type);
  c.output.SetMaster(rc.master);
  c.output.SetDualXfade(true);
  // The order in which the two arguments are drawn is up to the compiler. The check below reads
  // the positions back from the output, so it holds either way.
  c.output.SetXfadePositions(below(257), below(257), false);
  if (rc.timed) {
    // Fades last 1.0 to 3.9 s and the host advances at most 600 ms, so the crossfade is always
    // still running when the outputs are compared.
    c.fader.SetUpFade(1.0f + static_cast<float>(below(30)) / 10.0f);
    c.fader.SetDownFade(1.0f + static_cast<float>(below(30)) / 10.0f);
    // Gone at the end of this block, before any output is computed, so the crossfade must have
    // taken its levels by then.
    CDmxFrame target;
    target.SetLength(1 + below(513));
    for (uint32_t k = 1; k < target.Length(); ++k) target[k] = byte();
    c.output.StartCrossfade(below(2), &target);
    c.host.Advance(1 + below(600));
    ASSERT_FALSE(c.fader.IsIdle());
  }

  const ReferenceTurn reference{channel_count, all_modes, &modes, rc.master_type, rc.master,
                                rc.scenes > 0, scene_mix_slot, &scenes};
  // Later turns keep the console as it is and change only the input and its length, which shows up
  // anything left over from the turn before.
  for (int turn = 0; turn < 3; ++turn) {
    c.frame.SetLength(1 + below(513));
    for (uint32_t k = 0; k < c.frame.Length(); ++k) c.frame[k] = byte();
    CDmxFrame input;
    // ComputeOutput overwrites c.frame, so the reference needs its own copy of the input.
    input.Assign(c.frame);

    // The console levels the banks give this turn.
    std::array<uint8_t, 512> levels{};
    // Held from reading the levels and factors until ComputeOutput returns, so both sides work
    // from the same moment of the fade.
    LHostLock lock(c.host);
    const auto& bank0 = c.banks.BankLevels(0);
    const auto& bank1 = c.banks.BankLevels(1);
    if (rc.timed) {
      const auto& from = c.banks.BankLevels(1 - c.banks.ActiveBank());
      const auto& to = c.banks.BankLevels(c.banks.ActiveBank());
      for (uint32_t k = 0; k < 512; ++k) {
        // A falling channel follows the down ramp and a rising one the up ramp. For equal levels
        // the choice makes no difference, as the distance is 0.
        const float f = to[k] <= from[k] ? c.fader.Factors()[k].down : c.fader.Factors()[k].up;
        // The cast truncates rather than rounds: from 0 to 255 at 0.023 gives 5.865, which becomes
        // 5.
        levels[k] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(to[k] - from[k]) * f + from[k]));
      }
    } else {
      const bool bank_one_alone = single_view && c.banks.ActiveBank() == 1;  // bank 0 in full
      const uint32_t a = bank_one_alone ? 256 : c.output.PositionA();
      const uint32_t b = bank_one_alone ? 256 : c.output.PositionB();
      for (uint32_t k = 0; k < 512; ++k) {
        // The higher bank picks the position: A where bank 0 is at least as high, else B.
        const int32_t p = static_cast<int32_t>(bank0[k] >= bank1[k] ? a : b);
        // Position 256 gives bank 0 and 0 gives bank 1. Levels 200 and 100 at position 128 give
        // 38528 >> 8 = 150.
        levels[k] = static_cast<uint8_t>((bank1[k] * 256 + (bank0[k] - bank1[k]) * p + 128) >> 8);
      }
    }
    const std::vector<uint8_t> expected = reference.Output(input, levels);
    c.output.ComputeOutput(c.frame);
    ASSERT_EQ(c.frame.Length(), 513u);
    // Starts at 0, since the start code has to come through unchanged as well.
    for (uint32_t k = 0; k <= 512; ++k) {
      ASSERT_EQ(c.frame[k], expected[k]) << "slot " << k << ", turn " << turn << ", mode "
                                         << int(all_modes < kAllModesPerChannel ? all_modes : modes[k - 1]);
    }
  }
}

// Each master type runs with both manual and timed positions. Masters include 0, 255 and 256, and
// scene counts go from none to 130.
INSTANTIATE_TEST_SUITE_P(
    Seeds, ConsoleOutputAgainstReference,
    ::testing::Values(RandomCase{1, MasterType::kNone, 256, 0, false}, RandomCase{2, MasterType::kNone, 256, 1, true},
                      RandomCase{3, MasterType::kLevels, 230, 3, false},
                      RandomCase{4, MasterType::kLevels, 0, 4, true}, RandomCase{5, MasterType::kLevels, 256, 5, false},
                      RandomCase{6, MasterType::kOutput, 128, 8, true},
                      RandomCase{7, MasterType::kOutput, 0, 13, false},
                      RandomCase{8, MasterType::kOutput, 255, 16, true},
                      RandomCase{9, MasterType::kLevels, 77, 37, true},
                      RandomCase{10, MasterType::kOutput, 201, 130, false}));

}  // namespace

}  // namespace console_output_test
