// quorvane-shot's MIDI scene: "midiwin", the MIDI module's window with four
// mappings (a controller, a note switch, a program change and a note
// toggle), the second selected, its driver on an injected clock and no MIDI
// system; selected so that its controls are active, and grabbed as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <memory>
#include <string_view>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "remote/midi/midi_map.h"
#include "remote/midi/midi_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace midi_scene {

inline bool IsScene(std::string_view scene) { return scene == "midiwin"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  MidiMappingSchema();
  MidiMapSetSchema();
  engine_test::ManualHost host;
  CMidiDriver driver(nullptr, &host);
  auto window = std::make_unique<CMidiWin>(nullptr, nullptr, &host, &driver);
  struct Row {
    uint8_t mode;
    int32_t dmx_channel;
    uint8_t midi_channel;
    uint8_t value;  // controller or note
  };
  for (const Row row : {Row{1, 1, 0, 7}, Row{2, 2, 0, 60}, Row{5, 3, 9, 0}, Row{6, 17, 15, 75}}) {
    window->NewMapping();
    LRecRef mapping = window->Set()->Item(kMidiMapSetList, window->Set()->ItemCount(kMidiMapSetList) - 1);
    mapping.SetU8(nullptr, kMidiMapMode, row.mode);
    mapping.SetI32(nullptr, kMidiMapDmxChannel, row.dmx_channel);
    mapping.SetU8(nullptr, kMidiMapMidiChannel, row.midi_channel);
    mapping.SetU8(nullptr, row.mode == 1 ? kMidiMapController : kMidiMapNote, row.value);
  }
  window->List().SelectMappings(1, 1);
  const QImage picture = window_grab::Grab(*window);
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace midi_scene
