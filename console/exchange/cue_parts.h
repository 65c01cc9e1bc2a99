// What the cue-file writers make of scenes: one cue number per scene, and
// the parts a scene's channels fall into by their separate times.
// Cue numbers are tenths (1-99999): a scene's number rounded to tenths, and
// for a missing, too small or repeated one the next free number after the
// previous cue. Parts group the channels whose separate times are equal,
// sorted by (up delay, down delay, up fade, down fade); past the parts limit
// neighbouring parts are merged with their times averaged.
// Main thread only (scenes are records).
#pragma once

#include <cstdint>
#include <vector>

class CSceneSet;
class LRec;

inline constexpr uint32_t kMaxCueTenths = 99999;
inline constexpr uint32_t kFirstFreeCue = 10;  // where a search for a free number starts and wraps to

struct CCuePart {
  float up_delay = 0.0f;
  float down_delay = 0.0f;
  float up_fade = 0.0f;
  float down_fade = 0.0f;
  std::vector<uint32_t> channels;  // 1-512
};

// One cue number in tenths per scene, all different.
std::vector<uint32_t> MakeCueNumbers(const CSceneSet& set);
// The parts of `scene` (none with a limit of 0). With `single` each part
// keeps one time per direction: its down times are its up times.
std::vector<CCuePart> MakeCueParts(const LRec* scene, uint32_t limit, bool single);
bool IsChannelInParts(uint32_t channel, const std::vector<CCuePart>& parts);
