#include "ui/numeric/midi_note_edit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/text/midi_note_names.h"
#include "foundation/text/numbers.h"
#include "ui/text/edit_text.h"

namespace {

constexpr int32_t kDefaultOctave = 4;
constexpr int32_t kNoteMax = 127;
constexpr int32_t kNoteOctaveOffset = 4;  // MidiNoteName's offset that shows 60 as "C 4"
constexpr int32_t kOctaveLimit = 100000;  // far past any note; keeps long digit runs from overflowing
constexpr std::string_view kLetters = "CDEFGAB";
constexpr int32_t kSemitones[] = {0, 2, 4, 5, 7, 9, 11};

struct SNoteParts {
  int32_t letter = 0;  // index into kLetters
  bool sharp = false;
  int32_t octave = kDefaultOctave;
};

SNoteParts ReadNoteParts(std::string_view text) {
  SNoteParts parts;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const size_t letter = kLetters.find(upper);
    if (letter != std::string_view::npos && upper != '\0') {
      parts.letter = static_cast<int32_t>(letter);
      ++i;
    } else if (c == '#') {
      parts.sharp = true;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const bool negative = c == '-';
      if (negative) ++i;
      int32_t value = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = std::min(value * 10 + (text[i] - '0'), kOctaveLimit);
        ++i;
      }
      parts.octave = negative ? -value : value;
    } else {
      ++i;
    }
  }
  return parts;
}

bool IsNoteChar(uint8_t byte) {
  const char c = static_cast<char>(byte);
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return (upper >= 'A' && upper <= 'G') || c == '#' || c == '-' || c == ' ' || (c >= '0' && c <= '9');
}

int32_t ToInt(float value) { return static_cast<int32_t>(std::lround(value)); }

}  // namespace

int32_t ParseMidiNoteText(std::string_view text) {
  const SNoteParts parts = ReadNoteParts(text);
  const int64_t note = 12 + kSemitones[parts.letter] + (parts.sharp ? 1 : 0) + 12 * int64_t{parts.octave};
  return static_cast<int32_t>(std::clamp<int64_t>(note, 0, kNoteMax));
}

int32_t ParseMidiWhiteKeyText(std::string_view text) {
  const SNoteParts parts = ReadNoteParts(text);
  const int64_t key = 7 * int64_t{parts.octave} + parts.letter + 7;
  return static_cast<int32_t>(std::clamp<int64_t>(key, 0, kMidiWhiteKeyMax));
}

LStr MidiWhiteKeyName(int32_t key) {
  key = std::clamp(key, 0, kMidiWhiteKeyMax);
  std::string name(1, kLetters[static_cast<size_t>(key % 7)]);
  name += FormatLong(key / 7 - 1).View();
  return LStr(name);
}

CMidiNameEdit::CMidiNameEdit(LHandler* owner, LPane* parent, bool white_keys)
    : CNumVol(owner, parent, 0, 0), m_white_keys(white_keys) {
  SetRange(0, static_cast<float>(white_keys ? kMidiWhiteKeyMax : kNoteMax), 1);
  SetValue(static_cast<float>(white_keys ? kMidiWhiteKeyDefault : kMidiNoteDefault));
}

float CMidiNameEdit::GetValue() {
  const std::string text = GetText();
  return static_cast<float>(m_white_keys ? ParseMidiWhiteKeyText(text) : ParseMidiNoteText(text));
}

void CMidiNameEdit::SetValueRaw(float value) {
  if (m_white_keys) {
    SetNumText(MidiWhiteKeyName(ToInt(value)).View());
  } else {
    SetNumText(MidiNoteName(std::clamp(ToInt(value), 0, kNoteMax), kNoteOctaveOffset).View());
  }
}

LMessage CMidiNameEdit::Handle(const LMessage& in) {
  // The value is taken when editing ends, not at each keystroke.
  if (in.Origin() == this && in.Is(LEditText_Change)) return LMessage::Empty();
  return CNumVol::Handle(in);
}

bool CMidiNameEdit::IsCharAllowed(uint8_t byte) { return IsNoteChar(byte) && !(m_white_keys && byte == '#'); }
