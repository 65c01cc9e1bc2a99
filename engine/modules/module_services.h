// Process-wide services of later libraries that the module manager makes
// once it exists and drops when it goes, after every module (the equipment
// MIDI control, shared by the equipment windows). `make` gets the manager
// and its worker host (null in some tests); services are made in
// registration order and dropped in the reverse order.
// Registered at start-up; main thread only.
#pragma once

class LAsyncHost;
class LHandler;

using CModuleServiceFn = void (*)(LHandler* manager, LAsyncHost* host);

// Registers a service (a pair registered again is kept once).
void RegisterModuleService(CModuleServiceFn make, CModuleServiceFn drop);
