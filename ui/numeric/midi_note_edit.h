// Numeric fields that show and take MIDI notes by name: CMidiNoteEdit for
// all 128 notes ("C 4" is 60, "D#4" 63, "C -1" 0, as MidiNoteName writes
// them with octave offset 4), CMidiWhiteKeyEdit for the 75 natural notes
// counted from C of octave -1 ("C4" is 35, "C-1" 0, "G9" 74).
// Typing is lenient: letters fold to upper case; a letter A..G sets the note
// letter (the last one wins, C when none), "#" makes it sharp (not for white
// keys), a digit or "-" starts a decimal number that sets the octave (the
// last one wins, 4 when none), everything else is ignored. The note is
// 12 + semitone (+1 when sharp) + 12 x octave, a white key 7 x octave +
// letter index + 7, each clamped to its range. So "d#5" is 75, "Bb3" 59
// (there are no flats: the second b is B again), "x" 60.
// The value is taken when editing ends: the field's own change notices per
// keystroke are swallowed.
// Main thread only (the fields); the text functions on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/lstr.h"
#include "ui/numeric/num_vol.h"

inline constexpr int32_t kMidiWhiteKeyMax = 74;
inline constexpr int32_t kMidiNoteDefault = 60;
inline constexpr int32_t kMidiWhiteKeyDefault = 35;

// The note of a typed text, 0..127.
int32_t ParseMidiNoteText(std::string_view text);
// The white key of a typed text, 0..74.
int32_t ParseMidiWhiteKeyText(std::string_view text);
// "C4" for 35: the letter, then the octave with no blank.
LStr MidiWhiteKeyName(int32_t key);

// A numeric field that shows its value as a name and takes typed names
// (the two kinds below).
class CMidiNameEdit : public CNumVol {
 public:
  float GetValue() override;
  void SetValueRaw(float value) override;
  LMessage Handle(const LMessage& in) override;

 protected:
  // `white_keys`: natural notes only (no "#").
  CMidiNameEdit(LHandler* owner, LPane* parent, bool white_keys);
  bool IsCharAllowed(uint8_t byte) override;
  // Names are lenient: a "." or "," is dropped like any other character the
  // name does not use, never refused with the number fields' alert.
  bool FilterInsertion(std::string& text) override { return CAsciiEditText::FilterInsertion(text); }
  platform::TextInputKind InputKind() const override { return platform::TextInputKind::kLatin; }

 private:
  const bool m_white_keys;
};

class CMidiNoteEdit : public CMidiNameEdit {
 public:
  CMidiNoteEdit(LHandler* owner, LPane* parent) : CMidiNameEdit(owner, parent, false) {}
};

class CMidiWhiteKeyEdit : public CMidiNameEdit {
 public:
  CMidiWhiteKeyEdit(LHandler* owner, LPane* parent) : CMidiNameEdit(owner, parent, true) {}
};
