#include "console/module_registry.h"

#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"

void RegisterConsoleModules() {
  RegisterSceneSchemas();
  RegisterConsoleStateSchemas();
}
