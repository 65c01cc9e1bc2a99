// The platform backends the sync sources talk through, handed by the
// application to the module manager, which builds the sources
// (CModuleMgr::BuildSyncSources). MIDI timecode needs none here: its port
// lives on the application's MIDI client; the system clock needs none. The
// music player source is built without its backend too (no session bus): it
// then reports nothing.
// Main thread; the backends outlive the module manager.
// The audio timecode source gets a factory of the platform's audio input;
// without one it has no device, and opening it fails with one log line.
#pragma once

#include "foundation/runtime/audio_in_holder.h"

namespace platform {
class MusicPlayerSystem;
}

struct SSyncBackends {
  platform::MusicPlayerSystem* music_player = nullptr;
  LAudioInHolder::Factory audio_input;
};
