// The level and monitoring modules' registration with the module factory
// (engine/modules/module_kinds.h), with the family groups of the Monitor,
// Regulator and Test under the preferences' "common": the application calls
// it once at start-up, before any module is made.
// Main thread.
#pragma once

void RegisterLevelsModules();
