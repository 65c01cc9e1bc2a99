#include "sequencing/module_registry.h"

#include "engine/modules/module_kinds.h"
// The Patch bay (kind 4).
#include "sequencing/patchbay/patch_bay_win.h"

void RegisterSequencingModules() {
  // The Patch bay (kind 4).
  RegisterPatchBay();
}
