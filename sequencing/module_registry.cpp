#include "sequencing/module_registry.h"

#include "engine/modules/module_kinds.h"

void RegisterSequencingModules() {}
