// quorvane-shot's timecode control frame scene "tcctl": two strips laid
// out from the application's resources in one window, the upper one on
// internal timing (loop mode "Loop Range" from 00:01:00:00 to 00:02:30:15,
// position 00:01:23:04) and the lower one following MIDI timecode (offset
// -00:00:02:10), grabbed as a PNG.
// Header only. Main thread, inside a QApplication.
#pragma once

#include <algorithm>
#include <memory>
#include <string_view>

#include "cuesheet/timecode/tc_ctl_frame.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "tests/support/offscreen/window_grab.h"
#include "ui/frames/frame.h"

namespace tcctl_scene {

inline bool IsScene(std::string_view scene) { return scene == "tcctl"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  LHandler owner;
  // Style 6: titled, closable, miniaturizable and resizable, normal level.
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetTitle("Timecode controls");
  window.SetBackground(LColorSpec::FromIndex(6));
  CTcCtlFrame internal(&window);
  CTcCtlFrame external(&window);
  internal.Position().SetTime(((1 * 60 + 23) * 30 + 4) * 1000 / 30, 1000);
  internal.LoopModePopup().Select(1);
  internal.LoopStart().SetTime(60, 1);
  internal.LoopEnd().SetTime(((2 * 60 + 30) * 30 + 15) * 1000 / 30, 1000);
  external.SetSyncSource(CTcCtlFrame::kSyncMidiTimecode);
  external.Position().SetTime(((1 * 60 + 23) * 30 + 4) * 1000 / 30, 1000);
  external.SyncOffset().SetTime(-(2 * 30 + 10) * 1000 / 30, 1000);
  const int32_t width = std::max(internal.PrefWidth(0), external.PrefWidth(0));
  const int32_t height = internal.PrefHeight(0);
  internal.SetFrame({0, 0, width, height});
  external.SetFrame({0, height, width, 2 * height});
  window.SetWindowContentRect({40, 40, 40 + width, 40 + 2 * height});
  return window_grab::Save(window_grab::Grab(window), out);
}

}  // namespace tcctl_scene
