#include "equipment/module_registry.h"

#include "equipment/model/eq_merge_records.h"

void RegisterEquipmentModules() { RegisterEqMergeSchemas(); }
