#include "equipment/module_registry.h"

#include "engine/modules/module_kinds.h"
#include "equipment/document/eq_document_snapshots.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/model/eq_snapshot_forms.h"
#include "equipment/window/equipment_win.h"

void RegisterEquipmentModules() {
  RegisterEqMergeSchemas();
  SetEqSnapshotForms(&EqDocSnapshotForms());
  RegisterModuleKind(CEquipmentWin::kKind, &CEquipmentWin::Make);
  RegisterModuleGroup("eqp", &CEquipmentWin::SaveLastSettings, &CEquipmentWin::LoadLastSettings);
}
