// The equipment library's registrations: the record schemas of its merge
// settings ('ZOZO'/'EQMC' and 'ZOZO'/'EQMS'), the document's chunk forms
// as the scene set's undo snapshots and clipboard items, the maker of the
// Equipment module (kind 23) and its family group "eqp", and the equipment
// MIDI control the module manager makes at start (CEqMidiCtl::Shared), and
// the titler that names definitions by their fixtures in the equipment menus.
// The application calls it once at start-up, before any document is read.
// Main thread.
#pragma once

void RegisterEquipmentModules();
