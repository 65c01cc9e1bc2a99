/*
 * Sets up the cue sheet's record schemas, then its module group with the window's settings save
 * and load callbacks.
 */
#include "cuesheet/module_registry.h"

#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "engine/modules/module_kinds.h"

void RegisterCueSheetModules() {
  RegisterCueSheetSchemas();
  RegisterModuleGroup(kCueSheetGroup, &CCueSheetWin::SaveLastSettings, &CCueSheetWin::LoadLastSettings);
}
