/*
 * Registers the schemas before the module kind and the "csl" group, so the record types are known
 * by the time the kind is.
 */
#include "console/module_registry.h"

#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_win.h"
#include "engine/modules/module_kinds.h"

void RegisterConsoleModules() {
  RegisterSceneSchemas();
  RegisterConsoleStateSchemas();
  RegisterModuleKind(CConsoleWin::kKind, &CConsoleWin::Make);
  RegisterModuleGroup("csl", &CConsoleWin::SaveLastSettings, &CConsoleWin::LoadLastSettings);
}
