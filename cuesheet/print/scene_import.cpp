/*
 * Turns a console scene set into cues that each run one scene. ImportSceneFile loads the file into
 * a local set, then asks for the spacing, and touches the document last, so an unread file or a
 * cancelled dialog leaves the sheet as it was. ImportScenes walks the scenes with a running time
 * that SceneImportStepMs moves on after each cue.
 */
#include "cuesheet/print/scene_import.h"

#include <algorithm>
#include <cmath>

#include "console/persist/scene_file.h"
#include "console/scenes/scene_set.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/modules/module_kinds.h"
#include "foundation/text/numbers.h"

namespace {

constexpr uint32_t kImportConsoleKind = 2;
constexpr int64_t kLastImportCueMs = kCueDayMs - 1;
constexpr double kMillisPerSecond = 1000.0;

// Both parts are widened before the addition, so the sum is not rounded to float.
double Transition(float delay, float fade) { return double{delay} + double{fade}; }

// The longest up or down delay plus fade of the scene and of its
// per-channel times, in seconds.
double LongestTransition(const LRec& scene) {
  double longest = std::max(Transition(scene.GetFloat(kScnUpDelay), scene.GetFloat(kScnUpFade)),
                            Transition(scene.GetFloat(kScnDownDelay), scene.GetFloat(kScnDownFade)));
  for (uint32_t i = 0; i < scene.ItemCount(kScnChanTimes); ++i) {
    const LRec* times = scene.Item(kScnChanTimes, i);
    if (!times) continue;
    longest = std::max({longest, Transition(times->GetFloat(kSctUpDelay), times->GetFloat(kSctUpFade)),
                        Transition(times->GetFloat(kSctDownDelay), times->GetFloat(kSctDownFade))});
  }
  return longest;
}

}  // namespace

int64_t SceneImportStepMs(const LRec& scene, const SSceneImportStep& step) {
  // With a pad of 1 s, an up transition of 0.5 + 2 s and a down transition of 1 + 3 s, the longest
  // is 4 s and the step 5000 ms.
  const double seconds =
      step.mode == SSceneImportStep::kFixed ? step.fixed_seconds : step.pad_seconds + LongestTransition(scene);
  // Not a number, negative or past a day: no step, or one that ends the import.
  if (!(seconds > 0.0)) return 0;
  // Capped before the rounding, so a huge value never reaches llround. A full day puts the running
  // time past the last cue time, which ends the import at the next scene with a name or number.
  if (seconds * kMillisPerSecond > static_cast<double>(kCueDayMs)) return kCueDayMs;
  return std::llround(seconds * kMillisPerSecond);
}

uint32_t ImportScenes(CCueSheetDoc& doc, const CSceneSet& scenes, const SSceneImportStep& step) {
  doc.SetSequencesOn(false);
  doc.ClearAll();
  const std::string_view console = ModuleTypeName(kImportConsoleKind);
  uint32_t made = 0;
  int64_t time_ms = 0;
  for (uint32_t i = 0; i < scenes.Count(); ++i) {
    const LRec* scene = scenes.Scene(i);
    if (!scene) continue;
    const LStr scene_name = scene->GetString(kScnName);
    const LStr scene_number = scene->GetString(kScnNumb);
    // Tested before the time is used or moved on, so a scene passed over leaves no gap.
    if (scene_name.IsEmpty() && scene_number.IsEmpty()) continue;
    if (time_ms > kLastImportCueMs) break;
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecPtr operation =
        CCueSheetDoc::NewOperation(console, "", 0, scene_number.IsEmpty() ? scene_name.View() : scene_number.View());
    // A failure here or at the insert below ends the import but keeps the cues already made.
    if (!cue || !operation || !cue->InsertItemRaw(kCueOperations, 0, std::move(operation))) break;
    cue->SetSlotRaw(kCueTime, static_cast<uint32_t>(static_cast<int32_t>(time_ms)));
    cue->SetStringRaw(kCueName, scene_name.IsEmpty() ? scene_number : scene_name);
    cue->SetStringRaw(kCueNumber, NormalizeNumberText(scene_number.View(), false));
    if (doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false) < 0) break;
    ++made;
    time_ms += SceneImportStepMs(*scene, step);
  }
  return made;
}

SceneImport ImportSceneFile(const LStr& location, CCueSheetDoc& doc, const SSceneFileContext& context,
                            SSceneImportStep& step, const SceneImportAsk& ask) {
  CSceneSet scenes;
  if (LoadSceneFile(location, scenes, context) == kSceneFileUnread) return SceneImport::kUnread;
  // Without a callback the step is used as passed in.
  if (ask && !ask(step)) return SceneImport::kCancelled;
  ImportScenes(doc, scenes, step);
  return SceneImport::kImported;
}
