// The scene edits of the Equipment menu, over a scene set and the levels the
// instruments are set to: a new scene from the levels, sorting by name, the
// standby copy, taking levels into the last steps, reversing pan and tilt,
// zeroing LFO depths, carrying one level along the scenes (auto-apply) and
// finding a scene by name.
// Controls are channel-map entries. Every edit goes through the set's own
// undoable operations with `undo` as the handler; the caller wraps a command
// in one undo group. Levels are 0..255 for a one-channel control and
// 0..65535 for a wider one, as the steps hold them.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"

class CEqScnSet;
class LHandler;

// The current level of control `entry` of instrument `unit`.
using EqLevelFn = std::function<uint16_t(size_t unit, size_t entry)>;

// The largest level of a channel-map entry: 255 below two channels, else 65535.
uint16_t EqEntryMax(const CEqScnSet& set, size_t entry);

// A scene in which every instrument's track of every control holds one step
// at the instrument's level (delay and fade of a new step), inserted after
// scene `selected` (at the end when it is -1). Result: its index, or -1.
int32_t EqInsertSceneFromLevels(CEqScnSet& set, LHandler* undo, int32_t selected, const EqLevelFn& levels);

// The scene order sorted by name with `compare` (negative, 0, positive),
// stable: scenes of equal names keep their order.
std::vector<size_t> EqSortedSceneOrder(const CEqScnSet& set,
                                       const std::function<int(const LStr&, const LStr&)>& compare);
// Puts the scenes in that order: copies are appended in sorted order, then
// the scenes that were there are deleted, last first. False when a copy could
// not be made (the set is left as it was).
bool EqSortScenes(CEqScnSet& set, LHandler* undo,
                  const std::function<int(const LStr&, const LStr&)>& compare);

// A copy of scene `scene` whose dimmer tracks (entry `dimmer`) hold one step
// of level, delay and fade 0, named after it with "-" appended, inserted
// before it. Result: the copy's index, or -1.
int32_t EqInsertStandbyCopy(CEqScnSet& set, LHandler* undo, size_t scene, size_t dimmer);

// For every unit and entry given, the last step of its track in `scene`
// takes the unit's level; tracks without steps stay empty.
void EqTakeLevelsIntoLastSteps(CEqScnSet& set, LHandler* undo, size_t scene, std::span<const size_t> units,
                               std::span<const size_t> entries, const EqLevelFn& levels);

// Every step of the tracks of the given scenes, units and entries takes its
// level XOR the entry's largest level (v becomes max - v).
void EqReverseLevels(CEqScnSet& set, LHandler* undo, std::span<const size_t> scenes,
                     std::span<const size_t> units, std::span<const size_t> entries);

// Every LFO depth of the given scenes to 0.
void EqZeroLfoDepths(CEqScnSet& set, LHandler* undo, std::span<const size_t> scenes);

// Copying one time to other tracks: the source is step `step` (steps) or
// the LFO (LFOs) of track (scene, unit, entry); its delay (kind 1) or its
// fade, for an LFO its transition (kind 2), goes to the chosen steps (all,
// the first, the last) or the LFO of each track of the units and entries
// given that exists in the scene.
struct SEqTimeSource {
  bool lfo = false;
  int32_t kind = 1;  // 1 delay, 2 fade or transition
  size_t scene = 0;
  size_t unit = 0;
  size_t entry = 0;
  size_t step = 0;
};
enum class EqStepChoice : uint32_t { kAll = 0, kFirst = 1, kLast = 2 };
// False when the source has no such step or track.
bool EqCopyTime(CEqScnSet& set, LHandler* undo, const SEqTimeSource& source, EqStepChoice steps,
                std::span<const size_t> units, std::span<const size_t> entries);

// Auto-apply of one level along the scenes: the ranges, by index.
enum class EqApplyRange : uint32_t {
  kScene = 0,         // the scene's leading steps at the old level
  kRun = 1,           // the unbroken run at the old level through the scene, back and forth
  kRunFromScene = 2,  // that run from the scene's first step on
  kLaterScenes = 3,   // in the scene and each later one, the leading steps at the old level
  kSameName = 4,      // every step of every scene of the scene's name
  kEveryOld = 5,      // in every scene, the leading steps at the old level
  kEverything = 6,    // every step of every scene
};
inline constexpr uint32_t kEqApplyRangeCount = 7;

struct SEqAutoApply {
  size_t scene = 0;            // the selected scene S
  size_t unit = 0;             // the focused instrument F
  size_t entry = 0;            // the focused control C
  uint16_t new_level = 0;      // N: F's level of C now
  uint16_t old_level = 0;      // O: the level of F's first step of C in S
  std::vector<size_t> others;  // further selected instruments; they take their own levels
  EqApplyRange range = EqApplyRange::kScene;
};
// The old level O of an auto-apply: the first step of the unit's track in
// the scene, or `new_level` when the track has no step.
uint16_t EqApplyOldLevel(const CEqScnSet& set, size_t scene, size_t unit, size_t entry, uint16_t new_level);
// Walks F's track of C as the range says; each step written takes N, and the
// step at the same index of every other instrument's track (where it has one)
// takes that instrument's level. Result: the number of F's steps written.
size_t EqAutoApply(CEqScnSet& set, LHandler* undo, const SEqAutoApply& apply, const EqLevelFn& levels);

// Upper case for matching names: ASCII and Latin-1 letters; other characters
// stay as they are.
char32_t EqUpperCase(char32_t c) noexcept;
// The first scene from `start` moving by `direction` (+1 or -1) whose name
// contains `pattern`, ignoring letter case and leaving the characters below
// 33 out of both; -1 when none does (an empty pattern matches none).
int32_t EqFindScene(const CEqScnSet& set, std::string_view pattern, int32_t start, int32_t direction);

// A step-setting text as stored: empty stays empty, anything else is read as
// a decimal number (0 when it does not begin with one) and written with one
// decimal place.
std::string EqStepSettingText(std::string_view text);
