// The notes a keyboard player presses together on one channel, as the cue
// sheet's and the equipment's MIDI controllers read them: the first Note On
// after every key was released begins a new chord, and each Note On adds its
// note until the main thread takes the notes. A Note On of velocity 0
// releases, as a Note Off does. Note numbers past 127 are no notes: they are
// neither pressed nor released.
// Not locked: the owner guards it with the mutex that also guards the channel
// its MIDI thread compares.
#pragma once

#include <bitset>
#include <cstdint>

class CMidiChord {
 public:
  static constexpr uint32_t kNotes = 128;

  // A Note On (0x90) or Note Off (0x80), `kind` being the status byte without
  // its channel. True when a note was pressed: the main thread has something
  // to take.
  bool Note(uint8_t kind, uint8_t note, uint8_t velocity);
  // Whether a new chord began since the last take, and the notes pressed
  // since then; both are cleared.
  bool Take(std::bitset<kNotes>& notes);
  // Nothing held, nothing to take.
  void Clear();

 private:
  uint32_t m_held = 0;
  bool m_new_chord = false;
  std::bitset<kNotes> m_notes;
};
