// Saving the console's scenes as an exchange text: the fixed-width scene
// text ("cms"), the CSV table ("csv") or an ASCII cue file (any other type
// the save panel offers; "dms", the console's own document, is saved by the
// window). Types compare without regard to case.
// A cue file first asks for its options (CJASCIIOPTDLG, filled from and
// stored into the settings); a USITT one then asks the Patch bay after the
// console for its patch ("CPatchConv_Req", mode get, sent to the console's
// parent handler) and writes it as a PATCH section when there is one.
// Every text is made in memory and saved through LFileSave: a write that
// fails leaves the old file as it was, and the caller shows the file-error
// dialog, as for the console's own document.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/exchange/ascii_settings.h"
#include "console/exchange/ascii_writer.h"
#include "foundation/text/lstr.h"

class CAppSettings;
class CSceneSet;
class LHandler;
class LPane;

enum class SceneFileForm : uint8_t { kNative, kCms, kCsv, kAscii };

SceneFileForm SceneFileFormOf(std::string_view type);

// The console's modes that shape a cue file.
struct SConsoleExportModes {
  bool simple = false;        // one fade time per scene
  bool link = false;          // scenes follow their links
  bool use_wait = false;      // wait times are used
  uint8_t separate_fade = 0;  // 0 off, 1 four times per channel, 2 one delay and one fade
};

CAsciiExportOptions MakeAsciiExportOptions(const SAsciiSettings& settings, const SConsoleExportModes& modes,
                                           bool percent);

struct SSceneExportContext {
  LHandler* handler = nullptr;       // the console window: owner of the dialogs, sender of the patch request
  LPane* parent = nullptr;           // the window the dialogs belong to
  CAppSettings* settings = nullptr;  // the ASCII options (defaults without)
  SConsoleExportModes modes;
};

// Writes `text` to `location` through LFileSave: 0, or the error with the
// old file unchanged.
uint32_t SaveExchangeText(const LStr& location, std::string_view text);

enum class SceneExport : uint8_t {
  kCancelled,  // the options dialog was cancelled: nothing written
  kWritten,
  kFailed,     // the write failed: the old file is as it was
};
// Save As for the exchange forms. The "dms" type is no exchange form (the
// window saves its document itself): kCancelled, nothing written.
SceneExport SaveSceneExchangeFile(const LStr& location, std::string_view type, const CSceneSet& set,
                                  const SSceneExportContext& context);
