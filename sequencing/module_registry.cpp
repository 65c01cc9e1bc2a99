#include "sequencing/module_registry.h"

#include "engine/modules/module_kinds.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "sequencing/patchbay/patch_bay_win.h"
#include "sequencing/patchbay_views/patch_cable_frame.h"
#include "sequencing/patchbay_views/patch_list_views.h"
#include "sequencing/recorder_win/recorder_win.h"

namespace {

// The Chaser (kind 3), its family group "chs" and its settings record.
void RegisterChaser() {
  RegisterModuleKind(CChaserWin::kKind, &CChaserWin::Make);
  RegisterModuleGroup("chs", &CChaserWin::SaveLastSettings, &CChaserWin::LoadLastSettings);
  ChaserSettingsSchema();
}

}  // namespace

void RegisterSequencingModules() {
  RegisterChaser();
  // The Patch bay (kind 4) and its three views: cables, pair list and
  // parallel lists.
  RegisterPatchBay();
  RegisterPatchCableView();
  RegisterPatchListViews();
  // The Recorder (kind 5) and its family group "rec".
  RegisterRecorder();
}
