/*
 * Finds chord starts by counting held keys; Take leaves that count alone, so a key added while
 * others are down does not begin a new chord.
 */
#include "engine/midi/midi_chord.h"

bool CMidiChord::Note(uint8_t kind, uint8_t note, uint8_t velocity) {
  if ((kind != 0x80 && kind != 0x90) || note >= kNotes) return false;
  if (kind == 0x80 || velocity == 0) {
    // A release without a counted press must not wrap the count.
    if (m_held > 0) --m_held;
    return false;
  }
  if (m_held++ == 0) {
    m_notes.reset();
    m_new_chord = true;
  }
  m_notes.set(note);
  return true;
}

bool CMidiChord::Take(std::bitset<kNotes>& notes) {
  const bool new_chord = m_new_chord;
  notes = m_notes;
  m_new_chord = false;
  m_notes.reset();
  return new_chord;
}

void CMidiChord::Clear() {
  m_held = 0;
  m_new_chord = false;
  m_notes.reset();
}
