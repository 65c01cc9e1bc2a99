// quorvane-shot's Console scene "console": a Console of 24 channels with a
// level on each (a rising ramp, channel 1 full), names in their colours on
// the first three, scene display on with three recorded scenes, the second
// one recalled and faded in on an injected clock; selected so that its
// controls are active, and grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_win.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/timer.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace console_scene {

// Fires every main-thread timer that is due now (the engine notifier's note).
inline void RunDueTimers() {
  const LTimerRun run = LTimerRun::Begin();
  for (LMessage due = LTimer::NextDue(run, nullptr, nullptr, true); !due.IsEmpty();
       due = LTimer::NextDue(run, nullptr, nullptr, true)) {
    due.Send();
  }
}

inline bool IsScene(std::string_view scene) { return scene == "console"; }

inline constexpr uint32_t kChannels = 24;

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  RegisterSceneSchemas();
  RegisterConsoleStateSchemas();
  engine_test::ManualHost host;
  auto window = std::make_unique<CConsoleWin>(nullptr, nullptr, &host, nullptr);
  CCslState& state = window->State();
  LRecRef(state.Root()).SetI32(nullptr, kCslChannelCount, static_cast<int32_t>(kChannels));
  for (uint32_t c = 0; c < kChannels; ++c) {
    state.SetGroupLevel(nullptr, 0, c, c == 0 ? 255 : static_cast<uint8_t>(c * 10));
  }
  CSceneSet& scenes = window->Scenes();
  const char* const kNames[] = {"Front", "Back", "Side"};
  for (uint32_t c = 0; c < 3; ++c) {
    scenes.SetChanName(nullptr, c, kNames[c]);
    scenes.SetChanColor(nullptr, c, static_cast<uint8_t>(c + 1));
  }
  LRecRef(state.Root()).SetU8(nullptr, kCslShowNames, 1);
  const struct {
    const char* name;
    const char* number;
    uint8_t level;
  } kScenes[] = {{"Preset", "1", 64}, {"Warm wash", "2", 160}, {"Blackout", "3", 0}};
  for (const auto& scene : kScenes) {
    const auto n = static_cast<uint32_t>(scenes.AppendNew(nullptr));
    scenes.SetName(nullptr, n, scene.name);
    scenes.SetNumber(nullptr, n, scene.number);
    uint8_t frame[kSceneTurnSize] = {};
    for (uint32_t slot = 1; slot <= kChannels; ++slot) frame[slot] = scene.level;
    scenes.SetLevels(nullptr, n, frame, kSceneTurnSize);
    scenes.SetUpFade(nullptr, n, 2.5f);
    scenes.SetDownFade(nullptr, n, 2.5f);
  }
  LRecRef(state.Root()).SetU8(nullptr, kCslSceneDisplay, 1);
  window->RunOp("Warm wash");
  for (uint32_t ms = 0; ms < 3000; ms += 23) {
    host.Advance(23);
    host.DeliverEvents();
    RunDueTimers();
  }
  const QImage picture = window_grab::Grab(*window);
  window.reset();
  return window_grab::Save(picture, out);
}

}  // namespace console_scene
