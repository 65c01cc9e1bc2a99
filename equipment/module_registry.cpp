#include "equipment/module_registry.h"

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_services.h"
#include "equipment/document/eq_document_snapshots.h"
#include "equipment/midi/eq_midi_ctl.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/model/eq_snapshot_forms.h"
#include "equipment/window/equipment_win.h"
#include "ui/menus/equipment_menu.h"

namespace {

void MakeEqMidiCtl(LHandler* manager, LAsyncHost* host) {
  if (host) CEqMidiCtl::MakeShared(manager, *host);
}

void DropEqMidiCtl(LHandler* /*manager*/, LAsyncHost* /*host*/) { CEqMidiCtl::DropShared(); }

// The family group "eqp" holds the windows' last settings and the shared
// MIDI control's settings and maps beside them.
void SaveEqpGroup(LPrefNode& group) {
  CEquipmentWin::SaveLastSettings(group);
  if (const CEqMidiCtl* midi = CEqMidiCtl::Shared()) midi->SavePrefs(group);
}

void LoadEqpGroup(LPrefNode& group) {
  CEquipmentWin::LoadLastSettings(group);
  if (CEqMidiCtl* midi = CEqMidiCtl::Shared()) midi->LoadPrefs(group);
}

}  // namespace

void RegisterEquipmentModules() {
  RegisterModuleService(&MakeEqMidiCtl, &DropEqMidiCtl);
  RegisterEqMergeSchemas();
  SetEqSnapshotForms(&EqDocSnapshotForms());
  RegisterModuleKind(CEquipmentWin::kKind, &CEquipmentWin::Make);
  RegisterModuleGroup("eqp", &SaveEqpGroup, &LoadEqpGroup);
  // The menus name a definition by its fixture, as the module is named, or
  // by its file's name as text.
  SetEquipmentTitler([](std::string_view file_name) { return CEquipmentWin::MenuTitle(file_name); });
}
