#include "remote/module_registry.h"

#include "engine/modules/module_kinds.h"
#include "remote/osc/osc_win.h"

void RegisterRemoteModules() {
  RegisterModuleKind(COscWin::kKind, &COscWin::Make);
  RegisterModuleGroup("osc", &COscWin::SaveLastSettings, &COscWin::LoadLastSettings);
}
