/*
 * Carries out scene commands as free functions over a scene set. New and copied scenes are built
 * detached and handed over with InsertScene, while existing steps are changed one by one through
 * the set's setters, both with the caller's undo handler. Loops over steps take their bounds from
 * TrackSteps, which gives 0 for a missing scene or track, so such places are passed over. Levels
 * read from the instruments are capped with EqEntryMax before they are stored.
 */
#include "equipment/window/eq_scene_edits.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "equipment/model/eq_scn_set.h"
#include "foundation/text/numbers.h"

namespace {

// A place in the walk of one track along the scenes: scene and step.
struct SEqWalkPlace {
  size_t scene;
  size_t step;
};

size_t TrackSteps(const CEqScnSet& set, size_t scene, size_t unit, size_t entry) {
  const CEqScene* s = set.Scene(scene);
  const CEqParamTrack* track = s ? s->Track(unit, entry) : nullptr;
  return track ? track->StepCount() : 0;
}

// A missing step also reads as 0, so a caller that must tell it from a real level 0 checks
// TrackSteps first, as EqApplyOldLevel does.
uint16_t TrackLevel(const CEqScnSet& set, size_t scene, size_t unit, size_t entry, size_t step) {
  const CEqScene* s = set.Scene(scene);
  const CEqParamTrack* track = s ? s->Track(unit, entry) : nullptr;
  const CEqStep* at = track ? track->Step(step) : nullptr;
  return at ? at->Level() : 0;
}

// The code points of a UTF-8 text, upper-cased, without those below 33.
// A byte that starts no valid sequence stands for itself.
std::u32string SceneMatchText(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // The top bits of the lead byte give the sequence length; 0 marks a byte that cannot start a
    // sequence.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    char32_t c = lead;
    if (length > 1 && i + length <= text.size()) {
      // The mask keeps the payload bits of the lead. For the bytes C3 A9 the length is 2, C3 & 1F
      // gives 3, and (3 << 6) | 29 gives E9, which is é.
      c = lead & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
          length = 0;
          break;
        }
        c = (c << 6) | (next & 0x3F);
      }
    } else if (length != 1) {
      length = 0;
    }
    if (length == 0) {
      // Consuming just one byte guarantees progress and lets the bytes after a broken sequence be
      // decoded afresh. A lone E9 byte thus matches a properly encoded é.
      c = lead;
      length = 1;
    }
    i += length;
    // This drops the space (32) as well as control characters, so "Cue 1" and "cue1" give the same
    // match text.
    if (c < 33) continue;
    out.push_back(EqUpperCase(c));
  }
  return out;
}

}  // namespace

uint16_t EqEntryMax(const CEqScnSet& set, size_t entry) {
  const auto& entries = set.ChannelMap().Entries();
  // An index past the map also gives 255; the bounds test runs first and guards the access.
  return entry < entries.size() && entries[entry].count >= 2 ? 65535 : 255;
}

int32_t EqInsertSceneFromLevels(CEqScnSet& set, LHandler* undo, int32_t selected, const EqLevelFn& levels) {
  std::unique_ptr<CEqScene> scene = set.NewScene();
  if (!scene) return -1;
  const CEqStepValue fresh = set.NewStepValue();
  for (size_t u = 0; u < set.InstrumentCount(); ++u) {
    for (size_t k = 0; k < set.ControlCount(); ++k) {
      CEqParamTrack* track = scene->Track(u, k);
      // The scene is not yet in the set at this point, so giving up leaves the set unchanged.
      if (!track) return -1;
      CEqStepValue value = fresh;
      // Only the level is replaced; delay and fade stay those of the set's new step value.
      value.level = std::min(levels(u, k), EqEntryMax(set, k));
      track->InsertStep(0, value);
    }
  }
  // Selected scene 2 gives position 3; -1 gives the scene count, which is the end.
  const size_t at = selected < 0 ? set.SceneCount() : static_cast<size_t>(selected) + 1;
  return set.InsertScene(undo, at, std::move(scene));
}

// For the names B, A, A the order grows from [0] to [1, 0] to [1, 2, 0]. The second A stops behind
// the first because only a result above 0 moves it forward, which keeps the sort stable.
std::vector<size_t> EqSortedSceneOrder(const CEqScnSet& set,
                                       const std::function<int(const LStr&, const LStr&)>& compare) {
  std::vector<size_t> order;
  for (size_t s = 0; s < set.SceneCount(); ++s) {
    // Insertion: past every scene whose name does not sort after this one.
    size_t at = order.size();
    while (at > 0 && compare(set.Scene(order[at - 1])->Name(), set.Scene(s)->Name()) > 0) --at;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), s);
  }
  return order;
}

bool EqSortScenes(CEqScnSet& set, LHandler* undo, const std::function<int(const LStr&, const LStr&)>& compare) {
  const std::vector<size_t> order = EqSortedSceneOrder(set, compare);
  std::vector<std::unique_ptr<CEqScene>> copies;
  // Every copy is finished before the set is touched, so a failure in this loop can return without
  // anything to take back.
  for (const size_t s : order) {
    std::unique_ptr<CEqScene> copy = set.NewScene();
    const CEqScene& source = *set.Scene(s);
    if (!copy || !CEqScnSet::CopyScene(*copy, set.ControlCount(), source)) return false;
    for (size_t e = 0; e < source.ValueListCount(); ++e) {
      if (copy->Values(e)) *copy->Values(e) = *source.Values(e);
    }
    copies.push_back(std::move(copy));
  }
  // Taken before the inserts, because it marks where the old scenes end. With 3 scenes the copies
  // land at 3, 4 and 5, then 2, 1 and 0 are deleted; going downwards keeps the remaining old
  // indices valid, and the copies end up at 0 to 2.
  const size_t before = set.SceneCount();
  for (auto& copy : copies) set.InsertScene(undo, set.SceneCount(), std::move(copy));
  for (size_t s = before; s-- > 0;) set.DeleteScene(undo, s);
  return true;
}

int32_t EqInsertStandbyCopy(CEqScnSet& set, LHandler* undo, size_t scene, size_t dimmer) {
  const CEqScene* source = set.Scene(scene);
  std::unique_ptr<CEqScene> copy = set.NewScene();
  if (!source || !copy || !CEqScnSet::CopyScene(*copy, set.ControlCount(), *source)) return -1;
  for (size_t e = 0; e < source->ValueListCount(); ++e) {
    if (copy->Values(e)) *copy->Values(e) = *source->Values(e);
  }
  for (size_t u = 0; u < copy->UnitCount(); ++u) {
    CEqParamTrack* track = copy->Track(u, dimmer);
    if (!track) continue;
    // Only the dimmer tracks are emptied and given a single zero step; the other tracks keep the
    // steps copied from the source.
    track->ClearSteps();
    track->InsertStep(0, CEqStepValue{0, 0, 0});
  }
  std::string name(source->Name().View());
  name += '-';
  copy->SetName(LStr(name));
  // Inserting at the source's own index moves the source to scene + 1, so the caller's index now
  // names the copy.
  return set.InsertScene(undo, scene, std::move(copy));
}

void EqTakeLevelsIntoLastSteps(CEqScnSet& set, LHandler* undo, size_t scene, std::span<const size_t> units,
                               std::span<const size_t> entries, const EqLevelFn& levels) {
  for (const size_t u : units) {
    for (const size_t k : entries) {
      const size_t count = TrackSteps(set, scene, u, k);
      // Besides skipping empty tracks, this keeps count - 1 from wrapping around.
      if (count == 0) continue;
      set.SetStepLevel(undo, scene, u, k, count - 1, std::min(levels(u, k), EqEntryMax(set, k)));
    }
  }
}

// Because the maximum has all its bits set, XOR equals a subtraction: with 255, level 200 becomes
// 55. Reversing twice restores the level, so an index listed twice in a span would undo its own
// change.
void EqReverseLevels(CEqScnSet& set, LHandler* undo, std::span<const size_t> scenes,
                     std::span<const size_t> units, std::span<const size_t> entries) {
  for (const size_t s : scenes) {
    for (const size_t u : units) {
      for (const size_t k : entries) {
        const uint16_t max = EqEntryMax(set, k);
        for (size_t i = 0; i < TrackSteps(set, s, u, k); ++i) {
          const uint16_t level = TrackLevel(set, s, u, k, i);
          set.SetStepLevel(undo, s, u, k, i, static_cast<uint16_t>((level ^ max) & max));
        }
      }
    }
  }
}

void EqZeroLfoDepths(CEqScnSet& set, LHandler* undo, std::span<const size_t> scenes) {
  for (const size_t s : scenes) {
    for (size_t u = 0; u < set.InstrumentCount(); ++u) {
      for (size_t k = 0; k < set.ControlCount(); ++k) set.SetLfoDepth(undo, s, u, k, 0);
    }
  }
}

bool EqCopyTime(CEqScnSet& set, LHandler* undo, const SEqTimeSource& source, EqStepChoice steps,
                std::span<const size_t> units, std::span<const size_t> entries) {
  // Any kind other than 2 is treated as a delay.
  const bool fade = source.kind == 2;
  if (source.lfo) {
    const CEqLfo* lfo = set.GetLfo(source.scene, source.unit, source.entry);
    if (!lfo) return false;
    // The time is read out before any write, so the source track may itself be among the targets.
    // The choice of steps plays no part for an LFO.
    const float seconds = fade ? lfo->Transition() : lfo->Delay();
    for (const size_t u : units) {
      for (const size_t k : entries) {
        if (!set.GetLfo(source.scene, u, k)) continue;
        if (fade) {
          set.SetLfoTransition(undo, source.scene, u, k, seconds);
        } else {
          set.SetLfoDelay(undo, source.scene, u, k, seconds);
        }
      }
    }
    return true;
  }
  const CEqStep* from = set.GetStep(source.scene, source.unit, source.entry, source.step);
  if (!from) return false;
  // Step times are read in tenths and the setters take seconds, so a stored 25 is passed on as
  // 2.5.
  const double seconds = (fade ? from->Fade() : from->Delay()) * 0.1;
  for (const size_t u : units) {
    for (const size_t k : entries) {
      const size_t count = TrackSteps(set, source.scene, u, k);
      if (count == 0) continue;
      // For a track of 4 steps, the last is the range 3 to 4, the first 0 to 1, and all 0 to 4,
      // the end being exclusive. The check for an empty track above makes both bounds valid.
      const size_t first = steps == EqStepChoice::kLast ? count - 1 : 0;
      const size_t end = steps == EqStepChoice::kFirst ? 1 : count;
      for (size_t i = first; i < end; ++i) {
        if (fade) {
          set.SetStepFade(undo, source.scene, u, k, i, seconds);
        } else {
          set.SetStepDelay(undo, source.scene, u, k, i, seconds);
        }
      }
    }
  }
  return true;
}

uint16_t EqApplyOldLevel(const CEqScnSet& set, size_t scene, size_t unit, size_t entry, uint16_t new_level) {
  return TrackSteps(set, scene, unit, entry) > 0 ? TrackLevel(set, scene, unit, entry, 0) : new_level;
}

// Levels are compared as they stand in the set, so each walk tests a step before writing it; a
// written step no longer counts as old unless both levels are equal. An invalid scene index writes
// nothing and gives 0.
size_t EqAutoApply(CEqScnSet& set, LHandler* undo, const SEqAutoApply& apply, const EqLevelFn& levels) {
  const size_t scene_count = set.SceneCount();
  if (apply.scene >= scene_count) return 0;
  const size_t u = apply.unit;
  const size_t k = apply.entry;
  const uint16_t max = EqEntryMax(set, k);
  size_t written = 0;
  const auto holds_old = [&](SEqWalkPlace p) { return TrackLevel(set, p.scene, u, k, p.step) == apply.old_level; };
  const auto write = [&](SEqWalkPlace p) {
    set.SetStepLevel(undo, p.scene, u, k, p.step, std::min(apply.new_level, max));
    for (const size_t other : apply.others) {
      // Other instruments are matched by step index alone and their old level is not tested. The
      // focused unit is skipped, or it would lose the new level just written.
      if (other == u || p.step >= TrackSteps(set, p.scene, other, k)) continue;
      set.SetStepLevel(undo, p.scene, other, k, p.step, std::min(levels(other, k), max));
    }
    ++written;
  };
  // In one scene: the leading steps at the old level, or all steps.
  const auto leading = [&](size_t s) {
    // With steps 10, 10, 30, 10 and old level 10, only the first two are written; the 30 ends the
    // walk.
    for (size_t i = 0; i < TrackSteps(set, s, u, k) && holds_old({s, i}); ++i) write({s, i});
  };
  const auto all = [&](size_t s) {
    for (size_t i = 0; i < TrackSteps(set, s, u, k); ++i) write({s, i});
  };
  // The run: every step from `from` on, through the later scenes, while it
  // holds the old level; scenes without steps are passed over.
  const auto run_from = [&](SEqWalkPlace from) {
    for (size_t s = from.scene; s < scene_count; ++s) {
      for (size_t i = s == from.scene ? from.step : 0; i < TrackSteps(set, s, u, k); ++i) {
        // Returning ends the walk through all later scenes, where a break would only leave the
        // current one.
        if (!holds_old({s, i})) return;
        write({s, i});
      }
    }
  };
  switch (apply.range) {
    case EqApplyRange::kScene:
      leading(apply.scene);
      break;
    case EqApplyRange::kRun: {
      // Back from the scene's first step to the earliest step of the run.
      SEqWalkPlace start{apply.scene, 0};
      // Only reads while going back; the writing starts once the run's beginning is known. Take
      // old level 50, scene 0 with 10, 50, scene 1 with 50 and selected scene 2 with 50, 50, 20.
      // The start moves to scene 1 step 0, then to scene 0 step 1, where the 10 stops it. Going
      // forward, 4 steps are written before the 20.
      for (size_t s = apply.scene; s-- > 0;) {
        size_t i = TrackSteps(set, s, u, k);
        while (i > 0 && holds_old({s, i - 1})) --i;
        if (i == TrackSteps(set, s, u, k)) {
          if (i == 0) continue;  // no steps: passed over
          break;
        }
        start = {s, i};
        // Reaching step 0 means the whole scene belongs to the run, so the search goes on into the
        // scene before it.
        if (i > 0) break;
      }
      run_from(start);
      break;
    }
    case EqApplyRange::kRunFromScene:
      run_from({apply.scene, 0});
      break;
    case EqApplyRange::kLaterScenes:
      // Unlike the run, a differing step ends only its own scene's walk; the next scene starts
      // afresh.
      for (size_t s = apply.scene; s < scene_count; ++s) leading(s);
      break;
    case EqApplyRange::kSameName: {
      const LStr name = set.Scene(apply.scene)->Name();
      for (size_t s = 0; s < scene_count; ++s) {
        // Names must be identical here, letter case and spaces included, unlike in EqFindScene.
        // The selected scene matches itself.
        if (set.Scene(s)->Name().View() == name.View()) all(s);
      }
      break;
    }
    case EqApplyRange::kEveryOld:
      for (size_t s = 0; s < scene_count; ++s) leading(s);
      break;
    case EqApplyRange::kEverything:
      for (size_t s = 0; s < scene_count; ++s) all(s);
      break;
  }
  return written;
}

char32_t EqUpperCase(char32_t c) noexcept {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  // Latin-1: à..þ except the division sign; ÿ has its capital in Latin Extended-A.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  // Subtracting 0x20 here would give 0xDF, which is ß, so ÿ is mapped to U+0178 by itself.
  if (c == 0xFF) return 0x178;
  return c;
}

int32_t EqFindScene(const CEqScnSet& set, std::string_view pattern, int32_t start, int32_t direction) {
  const std::u32string wanted = SceneMatchText(pattern);
  // A pattern of spaces alone is empty by now and would otherwise be found in every name. A
  // direction of 0 would never leave the loop.
  if (wanted.empty() || (direction != 1 && direction != -1)) return -1;
  const auto count = static_cast<int32_t>(set.SceneCount());
  // The starting scene is tested too, so a search for the next match has to start one past the
  // current one. There is no wrap-around, and a start outside the set gives -1.
  for (int32_t s = start; s >= 0 && s < count; s += direction) {
    if (SceneMatchText(set.Scene(static_cast<size_t>(s))->Name().View()).find(wanted) != std::u32string::npos) return s;
  }
  return -1;
}

std::string EqStepSettingText(std::string_view text) {
  if (text.empty()) return {};
  const LNumScan<double> scan = ScanDouble(text);
  // The value differs from itself only when it is NaN, which is stored as 0 like text without a
  // leading number: "abc" gives "0.0".
  const double value = scan.length > 0 && scan.value == scan.value ? scan.value : 0.0;
  return std::string(FormatFixed(value, 1).View());
}
