// The panels of the console's scene files: the open panel of the open-scene
// command with its merge box (CConsoleExtra), and the save panel of Save As
// with the save types. Open offers the types of the string list SCENEFFLT
// (any of them is read through LoadSceneFile), Save As those of SCENEFFMT,
// the native document ("dms") selected; both start at the document's
// location. The merge box's text is string 0 of CONSOLEEXTRA.
// Main thread only.
#pragma once

#include <string_view>

#include "console/exchange/scene_export.h"
#include "foundation/text/lstr.h"

class CSceneSet;
class LOpenDialog;
namespace platform {
class FilePanel;
}

inline constexpr char kSceneOpenTypes[] = "SCENEFFLT";
inline constexpr char kSceneSaveTypes[] = "SCENEFFMT";
inline constexpr char kConsoleExtraName[] = "CONSOLEEXTRA";
inline constexpr std::string_view kSceneDocumentExtension = "dms";

// The open panel's accessory: the merge box bound to the caller's bool
// (first state from it, the last state back into it).
class CConsoleExtra {
 public:
  static void Create(bool* merge, LOpenDialog& dialog);
};

// Runs the open panel: true with `chosen` and `merge` (the box's state)
// when a file was chosen. `panel` null: the system's panel.
bool RunSceneOpenPanel(const LStr& default_location, bool& merge, LStr& chosen,
                       platform::FilePanel* panel = nullptr);

// Save As's panel: `chosen` is the file picked; the save type picks the
// form. The native document is left to the caller (the window's document
// steps write it through SaveSceneFile); an exchange text (cms, csv and the
// cue files) is written here through SaveSceneExchangeFile with `exchange`
// (console/exchange/scene_export.h: the window as owner of the options
// dialog and sender of the patch request, the settings and the console's
// modes).
enum class SceneSaveAs : uint8_t {
  kCancelled,  // the panel or the cue-file options were cancelled: nothing written
  kDocument,   // the native document is to be written to `chosen`
  kFailed,     // the exchange text could not be written to `chosen`: the old file is as it was
  kExported,   // an exchange text was written to `chosen`: the document keeps its own file
};
SceneSaveAs RunSceneSavePanel(const LStr& default_location, const CSceneSet& scenes, LStr& chosen,
                              platform::FilePanel* panel = nullptr, const SSceneExportContext& exchange = {});
