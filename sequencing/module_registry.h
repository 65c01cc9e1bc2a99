// The sequencing modules' registration with the module factory
// (engine/modules/module_kinds.h) and their family groups under the
// preferences' "common": the application calls it once at start-up, before
// any module is made.
// Main thread.
#pragma once

void RegisterSequencingModules();
