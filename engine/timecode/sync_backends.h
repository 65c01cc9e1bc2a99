// The platform backends the sync sources talk through, handed by the
// application to the module manager, which builds the sources
// (CModuleMgr::BuildSyncSources). A source whose backend is missing (null)
// is not built and its slot stays empty. MIDI timecode needs none here: its
// port lives on the application's MIDI client; the system clock needs none.
// Main thread; the backends outlive the module manager.
#pragma once

struct SSyncBackends {};
