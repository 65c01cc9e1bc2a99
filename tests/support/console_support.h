// The console's engine side put together as its window does (state, scenes,
// banks, level cache, output computation, crossfader), for tests that drive
// it as a whole: allocation counts, threads, real time.
// The host's thread for the engine side; the test's thread for the records.
#pragma once

#include <cstdint>

#include "console/mix/console_output.h"
#include "console/mix/cross_fader.h"
#include "console/mix/scene_level_cache.h"
#include "console/mix/xfade_banks.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "foundation/records/rec.h"

namespace console_test {

struct ConsoleEngine {
  // The crossfader tells the output computation of its ticks: it is made
  // after it and destroyed before it.
  explicit ConsoleEngine(LAsyncHost* host)
      : banks(host, &state), cache(host, &scenes), output(nullptr, host, state, banks, fader, cache, nullptr),
        fader(&output, host) {
    fader.SetWaitTime(0.0f);
  }

  // What the console window's parts are handed: these objects, the host
  // (may be null) and the settings (may be null).
  CConsoleContext Context(LAsyncHost* host, CAppSettings* settings = nullptr) {
    return {&state, &scenes, &banks, &fader, &cache, &output, host, settings};
  }

  // `count` scenes whose levels differ from scene to scene and slot to slot.
  void AddScenes(uint32_t count) {
    uint8_t frame[kSceneTurnSize] = {};
    for (uint32_t n = 0; n < count; ++n) {
      for (uint32_t k = 1; k < kSceneTurnSize; ++k) frame[k] = static_cast<uint8_t>(k * 7 + n * 13);
      const int32_t i = scenes.AppendNew(nullptr);
      scenes.SetLevels(nullptr, static_cast<uint32_t>(i), frame, kSceneTurnSize);
    }
  }

  // Scene 0 gets its own times on every channel (up fades of `seconds` plus
  // a little per channel), which the crossfader loads.
  void TimeEveryChannel(float seconds) {
    if (scenes.Count() == 0) AddScenes(1);
    CSceneHandle scene(scenes.Scene(0));
    for (int32_t c = 0; c < 512; ++c) {
      LRecRef times(scene.GetOrAddChanTiming(nullptr, c));
      times.SetFloat(nullptr, kSctUpFade, seconds + static_cast<float>(c % 7) * 0.1f);
      times.SetFloat(nullptr, kSctDownFade, seconds + static_cast<float>(c % 5) * 0.1f);
    }
    LRecRef(state.Root()).SetU8(nullptr, kCslSeparateFade, 1);
    fader.LoadChannelTimes(scene.Record(), false);
  }

  // Mix, Att and Add spread over the channels.
  void SpreadModes() {
    const uint8_t modes[] = {0, 2, 4};
    for (uint32_t c = 0; c < 512; ++c) state.SetChannelMode(nullptr, c, modes[c % 3]);
  }

  CCslState state;
  CSceneSet scenes;
  CCslXfadeBanks banks;
  CCslSceneLevelCache cache;
  CCslOutput output;
  CPlomCrossFader fader;
};

// The console's records alone with a context over them, for what reads and
// writes them without the engine side (files, preferences).
struct ConsoleRecords {
  ConsoleRecords() {
    RegisterSceneSchemas();
    RegisterConsoleStateSchemas();
    context.state = &state;
    context.scenes = &scenes;
  }

  CCslState state;
  CSceneSet scenes;
  CConsoleContext context;
};

}  // namespace console_test
