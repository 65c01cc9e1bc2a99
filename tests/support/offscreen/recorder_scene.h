// quorvane-shot's Recorder scenes: a Recorder window with the sample 10 s
// recording of the source tree loaded and its transport 4 s in, the level
// editor open on channel 5 from 2 s to 4 s ("recorder") or the time editor
// squeezing the recording into 5 s ("recordertime"); grabbed as a PNG. The
// scratch files stay in memory: the cache folder named lies under a file, so
// that no user, root included, can make it, and nothing is written anywhere.
// Main thread, inside a QApplication.
#pragma once

#include <stdlib.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/files/location.h"
#include "foundation/res/res_chain.h"
#include "sequencing/recorder_win/rec_level_editor.h"
#include "sequencing/recorder_win/rec_time_editor.h"
#include "sequencing/recorder_win/recorder_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace recorder_scene {

inline bool IsScene(std::string_view scene) { return scene == "recorder" || scene == "recordertime"; }

// Answers the program's exit status. `fixtures` is the source tree's
// tests/ui/res_tree, from which the sample recording is found.
inline int Grab(const char* out, const char* fixtures, std::string_view scene = "recorder") {
  AddAppResourceSources(DefaultResChain());
  setenv("XDG_CACHE_HOME", "/dev/null/quorvane-shot-cache", 1);
  const std::filesystem::path sample =
      std::filesystem::path(fixtures).parent_path().parent_path() / "sequencing/recorder/chase_10s.dmx";
  engine_test::ManualHost host;
  auto driver = std::make_unique<CRecDriver>(nullptr, &host, nullptr);
  auto window = std::make_unique<CRecorderWin>(nullptr, nullptr, driver.get());
  if (!window->OpenDocument(LocationFromPath(sample.string()))) {
    std::fprintf(stderr, "cannot read the sample recording %s\n", sample.string().c_str());
  }
  const int64_t base = driver->BaseTime();
  driver->Locate(base + 4000);
  if (scene == "recordertime") {
    window->SetEditorMode(CRecorderWin::EEditor::kTime);
    CPlomRecTmEdF& editor = window->TimeEditor();
    editor.SourceStart().SetTime(base, 1000);
    editor.SourceEnd().SetTime(base + 10000, 1000);
    editor.DestStart().SetTime(base, 1000);
    editor.DestEnd().SetTime(base + 5000, 1000);
    editor.Edit();  // brings the lengths in
  } else {
    window->SetEditorMode(CRecorderWin::EEditor::kLevel);
    CPlomRecLvEdF& editor = window->LevelEditor();
    editor.Start().SetTime(base + 2000, 1000);
    editor.End().SetTime(base + 4000, 1000);
    editor.FadeIn().SetValue(0.5f);
    editor.FadeOut().SetValue(0.5f);
    editor.ChannelField().SetValue(5);
    editor.SetMatch(true);
    window->LevelPreview();
  }
  window->RunOp("none");  // shows the time
  const QImage picture = window_grab::Grab(*window);
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace recorder_scene
