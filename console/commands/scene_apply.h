// Applying a changed channel level to scenes (the scene-apply command): the
// user changed a channel's level in a fader group and picks which scenes
// take it, measured from the running scene and the channel's old level
// there. Range choices (SMAUTOAPP's radios):
//   0 the running scene only (also any value past 6)
//   1 the unbroken run of neighbours, before and after the running scene,
//     whose level equals the old level
//   2 the running scene and the unbroken run after it with the old level
//   3 the running scene and every later scene with the old level
//   4 the running scene and every scene named as it is
//   5 every scene with the old level
//   6 every scene
// Channels are 0-based (channel c is level slot c + 1 of a scene).
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class CSceneSet;
class LHandler;

// The scenes, in list order, that take the level of `channel` for `choice`;
// none when `running` is no scene of the set.
std::vector<uint32_t> ScenesForApply(const CSceneSet& scenes, uint32_t running, uint32_t channel, uint32_t choice);

// Writes each (channel, level) into each of `targets` through `undo` (the
// window wraps it in one undo record).
void ApplyLevelsToScenes(CSceneSet& scenes, LHandler* undo, std::span<const uint32_t> targets,
                         std::span<const std::pair<uint32_t, uint8_t>> levels);
