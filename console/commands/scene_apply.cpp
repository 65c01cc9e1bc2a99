/*
 * Picks the scenes that take a changed channel level and writes levels into them. ScenesForApply
 * compares scenes with the level the running scene still holds, so it must run before
 * ApplyLevelsToScenes overwrites that level. The two share plain scene indexes, so the set must
 * keep its order between the calls.
 */
#include "console/commands/scene_apply.h"

#include "console/scenes/scene_set.h"

namespace {

// A scene whose items end before this channel reads as level 0, so it matches an old level of 0.
uint8_t LevelOf(const CSceneSet& scenes, uint32_t scene, uint32_t channel) {
  const auto turn = scenes.Scene(scene)->U8Items(kScnTurn);
  return channel + 1 < turn.size() ? turn[channel + 1] : 0;
}

}  // namespace

// With levels 50, 50, 50, 20, 50 and running 1, choice 1 gives 0, 1, 2, choice 2 gives 1, 2 and
// choice 3 gives 1, 2, 4.
std::vector<uint32_t> ScenesForApply(const CSceneSet& scenes, uint32_t running, uint32_t channel, uint32_t choice) {
  const uint32_t count = scenes.Count();
  std::vector<uint32_t> targets;
  if (running >= count || channel >= kSceneChannels) return targets;
  const uint8_t old_level = LevelOf(scenes, running, channel);
  const auto has_old = [&](uint32_t s) { return LevelOf(scenes, s, channel) == old_level; };
  switch (choice) {
    case 1: {
      uint32_t first = running;
      while (first > 0 && has_old(first - 1)) --first;
      for (uint32_t s = first; s < count && has_old(s); ++s) targets.push_back(s);
      break;
    }
    case 2:
      for (uint32_t s = running; s < count && has_old(s); ++s) targets.push_back(s);
      break;
    case 3:
      for (uint32_t s = running; s < count; ++s) {
        if (has_old(s)) targets.push_back(s);
      }
      break;
    case 4: {
      const LStr name = scenes.Scene(running)->GetString(kScnName);
      for (uint32_t s = 0; s < count; ++s) {
        if (s == running || scenes.Scene(s)->GetString(kScnName) == name) targets.push_back(s);
      }
      break;
    }
    case 5:
      for (uint32_t s = 0; s < count; ++s) {
        if (has_old(s)) targets.push_back(s);
      }
      break;
    case 6:
      for (uint32_t s = 0; s < count; ++s) targets.push_back(s);
      break;
    default:
      targets.push_back(running);
  }
  return targets;
}

void ApplyLevelsToScenes(CSceneSet& scenes, LHandler* undo, std::span<const uint32_t> targets,
                         std::span<const std::pair<uint32_t, uint8_t>> levels) {
  for (const uint32_t scene : targets) {
    if (scene >= scenes.Count()) continue;
    for (const auto& [channel, level] : levels) {
      // Slot 0 is never written, since channel 0 goes to slot 1.
      if (channel < kSceneChannels) scenes.SetLevel(undo, scene, channel + 1, level);
    }
  }
}
