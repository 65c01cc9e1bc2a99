/*
 * Maps a note number to a step of the twelve-name table plus an octave, and maps such a text back.
 * Both directions count steps from C and use the same offset arithmetic, so a name reads back to
 * its note when the same `octave_offset` is given. The writer also takes notes outside 0 to 127,
 * while the reader refuses them and leaves `note` untouched.
 */
#include "foundation/text/midi_note_names.h"

#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"
#include "foundation/text/text_stream.h"

namespace {

constexpr const char* kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                        "F#", "G ", "G#", "A ", "A#", "B "};

// Floor division and modulo, so that negative notes keep their octave steps.
constexpr int32_t FloorDiv(int32_t a, int32_t b) noexcept {
  // For -1 and 12 the quotient truncates to 0 with remainder -1; the signs differ, so the result
  // is -1 and FloorMod gives 11, the index of "B ".
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
constexpr int32_t FloorMod(int32_t a, int32_t b) noexcept { return a - FloorDiv(a, b) * b; }

}  // namespace

LStr MidiNoteName(int32_t note, int32_t octave_offset) {
  LInlineTextStream out;
  out.WriteText(kNoteNames[FloorMod(note, 12)]);
  const int64_t octave = int64_t{FloorDiv(note, 12)} + octave_offset - 5;
  out.WriteText(FormatLong(static_cast<long>(octave)));
  return out.ToStr();
}

bool ParseMidiNoteName(std::string_view text, int32_t octave_offset, int32_t& note) {
  if (text.empty()) return false;
  static constexpr int32_t kLetterSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = AsciiUpper(text[0]);
  if (letter < 'A' || letter > 'G') return false;
  int32_t step = kLetterSteps[letter - 'A'];
  size_t i = 1;
  if (i < text.size() && text[i] == '#') {
    // The step may reach 12: "B#3" with offset 4 gives (3 - 4 + 5) * 12 + 12 = 60, the same note
    // as "C 4".
    ++step;
    ++i;
  } else if (i < text.size() && text[i] == ' ') {
    ++i;
  }
  std::string_view rest = text.substr(i);
  bool negative = false;
  if (!rest.empty() && rest[0] == '-') {
    negative = true;
    rest.remove_prefix(1);
  }
  int32_t octave = 0;
  // At most nine digits pass, so the negation below cannot overflow, and a second sign or trailing
  // text is refused.
  if (!ParseDigits(rest, octave)) return false;
  if (negative) octave = -octave;
  const int64_t value = (int64_t{octave} - octave_offset + 5) * 12 + step;
  if (value < 0 || value > 127) return false;
  note = static_cast<int32_t>(value);
  return true;
}
