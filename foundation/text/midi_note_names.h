// The text names of MIDI notes ("C 4", "D#4", "C -1"), as note-trigger keys
// show and read them.
// Twelve names per octave, sharps only, each two characters wide ("C ",
// "C#"); the octave number follows in decimal, note / 12 + offset - 5 rounded
// down, so with offset 4 note 60 is "C 4" and note 0 is "C -1".
// Any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/lstr.h"

// "C ", "C#", ... "B " by note mod 12, then the octave note / 12 + offset - 5
// in decimal: note 60 with offset 4 is "C 4", note 0 is "C -1".
LStr MidiNoteName(int32_t note, int32_t octave_offset);
// The note of a name MidiNoteName writes with `octave_offset` (a blank after
// a natural note's letter is optional); false unless it names 0 to 127.
bool ParseMidiNoteName(std::string_view text, int32_t octave_offset, int32_t& note);
