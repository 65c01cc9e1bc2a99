// The MIDI system through the ALSA sequencer: our client and its ports are
// sequencer ports (so `aconnect -l` and desktop patchbays show them), the
// sources and destinations are the other clients' readable and writable
// subscribable ports, named "<client name> <port name>". Opening an input
// subscribes our port to the source; aiming an output subscribes the
// destination to our port, and sends go to all subscribers.
// Incoming sequencer events are turned back into MIDI bytes without running
// status, one packet per event (a SysEx event whole), and delivered on the
// backend's own thread, which polls the sequencer beside a stop eventfd.
// One sequencer handle, in non-blocking mode, used under one mutex (input
// deliveries included).
// Threads: as platform::MidiSystem (platform/devices/midi_system.h).
#pragma once

#include <memory>
#include <string>

#include "platform/devices/midi_system.h"

namespace platform::alsa {

inline constexpr const char* kSequencerDevice = "/dev/snd/seq";

// The sequencer, or null with one line in `error` saying why ("no ALSA
// sequencer: /dev/snd/seq: No such file or directory") where the machine
// has none.
std::unique_ptr<MidiSystem> OpenAlsaMidi(std::string& error);

}  // namespace platform::alsa
