// quorvane-shot's cue sheet window scene "cuesheet": the window laid out
// from the application's resources in time mode, twelve cues two seconds
// apart with operations on three targets (a Console, a Chaser and a Serial
// controller, each in its own column), the transport located at cue 4.
// Header only. Main thread, inside a QApplication.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace cuesheet_scene {

inline bool IsScene(std::string_view scene) { return scene == "cuesheet"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  RegisterCueSheetSchemas();
  engine_test::ManualHost host;
  LHandler owner;
  auto window = std::make_unique<CCueSheetWin>(&owner, nullptr, &host, nullptr, nullptr);
  CCueSheetDoc& doc = window->Doc();
  const char* const kNames[] = {"Preset", "House out", "Curtain", "Intro", "Verse", "Chorus",
                                "Bridge", "Solo", "Chorus 2", "Outro", "Bow", "House in"};
  for (int32_t i = 0; i < 12; ++i) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, 2000 * i);
    const int32_t at = doc.InsertCue(nullptr, i, std::move(cue), false);
    doc.SetCueName(nullptr, at, kNames[i]);
    doc.SetCueKey(nullptr, at, std::to_string((i + 1) % 10));
    LRec* record = doc.CueAt(at);
    doc.InsertOperation(nullptr, record, 0,
                        CCueSheetDoc::NewOperation("Console", "Console", 0, "Go " + std::to_string(i + 1)));
    if (i % 2 == 0) doc.InsertOperation(nullptr, record, 1, CCueSheetDoc::NewOperation("Chaser", "Chaser", 0, "Run 1"));
    if (i % 3 == 0) {
      doc.InsertOperation(nullptr, record, 2, CCueSheetDoc::NewOperation("SerCtlr", "Serial", 0, "lamp on"));
    }
  }
  doc.SetParam(nullptr, kCsTimeMode, 1);
  window->Player().LocateToCue(3);
  window->Transport().Timecode().Position().SetTime(6000, 1000);
  window->SetWindowContentRect({40, 40, 40 + 880, 40 + 520});
  window->Relayout();
  return window_grab::Save(window_grab::Grab(*window), out);
}

}  // namespace cuesheet_scene
