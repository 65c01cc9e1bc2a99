// Audio input through ALSA PCM capture: the timecode reader's device.
// Devices are the PCM names snd_device_name_hint lists for input (or for
// either direction), "default" included; a device's data sources are the
// items of its card's "Capture Source" or "Input Source" enumerated mixer
// control, and choosing one selects that item. The volume is the card's
// capture volume element; a device without one (a plug-in, a virtual PCM)
// gets the gain applied in software to 16-bit samples, so the gain acts
// either way. The monitor plays the input to the "default" playback PCM.
// ALSA's configuration is read again whenever devices are listed or one is
// opened, so a device defined while the program runs can be chosen and
// opened; an error to open is answered in words (ErrorText).
// Capture runs on a thread of its own (snd_pcm_readi, non-blocking with a
// short wait so Stop is heard): an overrun is recovered with
// snd_pcm_prepare and costs only the lost samples; any other error (the
// device went away) ends capture with one log line, after which the input
// reports itself not running.
// Threads: as platform::AudioInput (platform/devices/audio_input.h).
#pragma once

#include <memory>

#include "platform/devices/audio_input.h"

namespace platform::alsa {

// An input device object; it opens nothing until Open.
std::unique_ptr<AudioInput> MakeAlsaAudioInput();

}  // namespace platform::alsa
