// Scene import: a console scene file opened in the cue sheet becomes a new
// cue list with one cue per scene, each cue running its scene on the
// Console.
// The file is read through the console's reader chain (the native document,
// then the exchange texts) into a fresh scene set; nothing happens when no
// reader takes it. The user then chooses the spacing (the scene import
// dialog): a fixed step, or per scene a pad plus the scene's longest
// transition (the larger of up delay + up fade and down delay + down fade,
// of the scene and of each of its per-channel times).
// Every target and cue of the sheet is removed (sequences included, so the
// sheet holds the scenes and nothing else) and the main list becomes the
// current one. Scenes in order, from 0 ms: the cue's name is the scene's
// name (its number when the name is empty), its command the scene's number
// (its name when the number is empty); a scene with neither is passed over.
// The cue keeps the scene's number as typed, holds one operation for the
// first Console (type key "Console", no module name, number 0) and comes at
// the running time; the time then moves on by the step.
// Times are summed in whole milliseconds, each step rounded to the
// millisecond once, so a long list does not drift; the import stops before
// a cue would pass the last millisecond of the day (86 399 999 ms), the
// cue sheet's range.
// The sheet then has no file (the window makes it untitled). No undo step:
// the import replaces the document as opening a file does.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/records/rec.h"
#include "foundation/text/lstr.h"

class CCueSheetDoc;
class CSceneSet;
struct SSceneFileContext;

// How the cues are spaced: the dialog's choice.
struct SSceneImportStep {
  static constexpr uint32_t kPadded = 0;  // pad + the scene's longest transition
  static constexpr uint32_t kFixed = 1;   // the fixed step for every scene
  uint32_t mode = kPadded;
  double pad_seconds = 0.0;
  double fixed_seconds = 10.0;
};

// The time from one cue to the next for `scene`, in milliseconds (never
// negative).
int64_t SceneImportStepMs(const LRec& scene, const SSceneImportStep& step);

// Replaces the sheet's targets and cues with one cue per scene; the number
// of cues made.
uint32_t ImportScenes(CCueSheetDoc& doc, const CSceneSet& scenes, const SSceneImportStep& step);

enum class SceneImport : uint8_t {
  kUnread,     // no reader took the file: the sheet is unchanged
  kCancelled,  // the user cancelled the dialog: unchanged
  kImported,
};

// Asks for the spacing (the dialog; `step` holds the last choice and takes
// the new one); false cancels.
using SceneImportAsk = std::function<bool(SSceneImportStep& step)>;

SceneImport ImportSceneFile(const LStr& location, CCueSheetDoc& doc, const SSceneFileContext& context,
                            SSceneImportStep& step, const SceneImportAsk& ask);
