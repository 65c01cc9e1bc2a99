#include "console/module_registry.h"

#include "console/scenes/scene_set.h"

void RegisterConsoleModules() { RegisterSceneSchemas(); }
