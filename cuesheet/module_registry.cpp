#include "cuesheet/module_registry.h"

#include "cuesheet/model/cue_schemas.h"

void RegisterCueSheetModules() { RegisterCueSheetSchemas(); }
