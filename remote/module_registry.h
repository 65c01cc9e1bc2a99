// The remote-control modules' registration with the module factory
// (engine/modules/module_kinds.h): the network, controller and web modules
// add their kinds, groups and schemas here. The application calls it once at
// start-up, after the level modules' registration and before any module is
// made. The OSC module (kind 13) keeps its last place in the family group
// "osc" under the preferences' "common"; the Art-Net (15) and sACN (16)
// modules keep theirs and their any-port flag in "artnet" and "sacn", and
// the merge map's record schema ('ZOZO'/'CHMG') is registered here; the MIDI
// module (kind 20) its last place, last document and port choices in
// "midi", and registers the schemas of its mappings; the Network module
// (kind 14) its last place, the own password and the recent connections in
// "net".
// Main thread.
#pragma once

void RegisterRemoteModules();
