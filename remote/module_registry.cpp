/*
 * Tells the module factory how to build each remote module kind and, for the kinds that have one,
 * which functions save and load their family group. Only kind numbers, names and function pointers
 * are handed over, so no window is made here.
 */
#include "remote/module_registry.h"

#include "engine/modules/module_kinds.h"
#include "remote/artnet/artnet_win.h"
#include "remote/midi/midi_map.h"
#include "remote/midi/midi_win.h"
#include "remote/http/http_win.h"
#include "remote/netmodule/merge_win.h"
#include "remote/osc/osc_win.h"
#include "remote/peernet/peer_net_win.h"
#include "remote/rdm/rdm_view_win.h"
#include "remote/sacn/sacn_win.h"
#include "remote/serctlr/ser_ctlr_win.h"

void RegisterRemoteModules() {
  RegisterNetModuleSchemas();
  RegisterModuleKind(COscWin::kKind, &COscWin::Make);
  RegisterModuleKind(CHttpWin::kKind, &CHttpWin::Make);
  // A group's name goes with its save and load functions, and the load side must accept what the
  // save side wrote. The web and RDM view modules register a kind but no group.
  RegisterModuleGroup("osc", &COscWin::SaveLastSettings, &COscWin::LoadLastSettings);
  RegisterModuleKind(CArtNetWin::kKind, &CArtNetWin::Make);
  RegisterModuleGroup("artnet", &CArtNetWin::SaveLastSettings, &CArtNetWin::LoadLastSettings);
  RegisterModuleKind(CSacnWin::kKind, &CSacnWin::Make);
  RegisterModuleGroup("sacn", &CSacnWin::SaveLastSettings, &CSacnWin::LoadLastSettings);
  RegisterModuleKind(CSerCtlrWin::kKind, &CSerCtlrWin::Make);
  RegisterModuleGroup("serctlr", &CSerCtlrWin::SaveLastSettings, &CSerCtlrWin::LoadLastSettings);
  // Called for their effect; the returned schemas are not needed here.
  MidiMappingSchema();
  MidiMapSetSchema();
  RegisterModuleKind(CMidiWin::kKind, &CMidiWin::Make);
  RegisterModuleGroup("midi", &CMidiWin::SaveLastSettings, &CMidiWin::LoadLastSettings);
  RegisterModuleKind(CPeerNetWin::kKind, &CPeerNetWin::Make);
  RegisterModuleGroup("net", &CPeerNetWin::SaveLastSettings, &CPeerNetWin::LoadLastSettings);
  RegisterModuleKind(CRdmViewWin::kKind, &CRdmViewWin::Make);
}
