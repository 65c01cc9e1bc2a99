// quorvane-shot's cue sheet dialog scenes, each laid out from the
// application's resources:
//   trgkeyasnr  the trigger-key assigner showing the MIDI note C#4, in a
//               window of its own
//   stepctl     the step-control dialog with rewind on channel 1, back on 2,
//               next on 3 and no alternate
//   sceneimport the scene import dialog on a fixed step of 10 s
// Header only. Main thread, inside a QApplication.
#pragma once

#include <memory>
#include <string_view>

#include "cuesheet/dialogs/scene_import_dlg.h"
#include "cuesheet/dialogs/step_ctl_dlg.h"
#include "cuesheet/dialogs/trg_key_asnr.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "tests/support/offscreen/window_grab.h"

namespace cuesheet_dialogs_scene {

inline bool IsScene(std::string_view scene) {
  return scene == "trgkeyasnr" || scene == "stepctl" || scene == "sceneimport";
}

inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  LHandler owner;
  if (scene == "trgkeyasnr") {
    // Style 3: titled, closable, fixed size.
    LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LWindowStyle(3)));
    window.SetWindowContentRect(CLRect{40, 40, 40 + 300, 40 + 44});
    CTrgKeyAsnr asnr(&window);
    asnr.SetFrame({0, 0, 300, 44});
    asnr.SetKeyText("C#4");
    asnr.Relayout();
    return window_grab::Save(window_grab::Grab(window), out);
  }
  if (scene == "stepctl") {
    CAppSettings settings;
    LRec* cue_settings = settings.Root()->GetNested(kSetCueSheet);
    for (uint32_t i = 0; i < 3; ++i) LParamList::SetInt(cue_settings, nullptr, kStepCtlKeys[i], i + 1);
    CStepCtlDlg dialog(&owner, nullptr, cue_settings);
    return window_grab::Save(window_grab::Grab(dialog), out);
  }
  SSceneImportStep step{SSceneImportStep::kFixed, 0.0, 10.0};
  CSceneImportDlg dialog(&owner, nullptr, step);
  return window_grab::Save(window_grab::Grab(dialog), out);
}

}  // namespace cuesheet_dialogs_scene
