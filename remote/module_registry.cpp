#include "remote/module_registry.h"

#include "engine/modules/module_kinds.h"
#include "remote/midi/midi_map.h"
#include "remote/midi/midi_win.h"
#include "remote/osc/osc_win.h"
#include "remote/peernet/peer_net_win.h"

void RegisterRemoteModules() {
  RegisterModuleKind(COscWin::kKind, &COscWin::Make);
  RegisterModuleGroup("osc", &COscWin::SaveLastSettings, &COscWin::LoadLastSettings);
  MidiMappingSchema();
  MidiMapSetSchema();
  RegisterModuleKind(CMidiWin::kKind, &CMidiWin::Make);
  RegisterModuleGroup("midi", &CMidiWin::SaveLastSettings, &CMidiWin::LoadLastSettings);
  RegisterModuleKind(CPeerNetWin::kKind, &CPeerNetWin::Make);
  RegisterModuleGroup("net", &CPeerNetWin::SaveLastSettings, &CPeerNetWin::LoadLastSettings);
}
