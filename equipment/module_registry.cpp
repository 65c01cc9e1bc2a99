#include "equipment/module_registry.h"

#include "equipment/document/eq_document_snapshots.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/model/eq_snapshot_forms.h"

void RegisterEquipmentModules() {
  RegisterEqMergeSchemas();
  SetEqSnapshotForms(&EqDocSnapshotForms());
}
