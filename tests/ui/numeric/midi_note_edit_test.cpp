// The note fields: the lenient note-name reading (letters fold, the last
// letter and number win, no flats, clamped), the white-key names, and what
// the fields show and take.
#include "ui/numeric/midi_note_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_note_edit_test {

namespace {

using pane_support::TestFrame;

TEST(MidiNoteText, TypedNamesReadAsNotesClampedToTheRange) {
  const struct {
    const char* text;
    int32_t note;
  } cases[] = {
      {"C 4", 60}, {"D#4", 63}, {"d#5", 75}, {"Bb3", 59},  // the second b is B again
      {"G9", 127}, {"G#9", 127}, {"C-2", 0},  {"C -1", 0}, {"x", 60},  {"", 60},
      {"A0", 21},  {"4", 60},    {"E", 64},   {"#", 61},   {"C 99999999999", 127},
      {"F 3 G", 55},  // the last letter wins
  };
  for (const auto& row : cases) EXPECT_EQ(ParseMidiNoteText(row.text), row.note) << row.text;
}

TEST(MidiNoteText, WhiteKeysCountNaturalNotesFromCMinusOne) {
  const struct {
    const char* text;
    int32_t key;
  } cases[] = {{"C4", 35}, {"A0", 12}, {"B9", 74}, {"G9", 74}, {"C-1", 0}, {"c#4", 35}, {"", 35}, {"D-5", 0}};
  for (const auto& row : cases) EXPECT_EQ(ParseMidiWhiteKeyText(row.text), row.key) << row.text;
  EXPECT_EQ(MidiWhiteKeyName(35).View(), "C4");
  EXPECT_EQ(MidiWhiteKeyName(0).View(), "C-1");
  EXPECT_EQ(MidiWhiteKeyName(74).View(), "G9");
  EXPECT_EQ(MidiWhiteKeyName(12).View(), "A0");
}

TEST(MidiNoteEdit, ShowsNoteNamesAndTakesTypedOnes) {
  LHandler owner;
  TestFrame frame{&owner, {0, 0, 200, 100}};
  CMidiNoteEdit note(&frame, &frame);
  EXPECT_EQ(note.GetText(), "C 4");
  EXPECT_EQ(note.GetValue(), 60.0f);
  note.SetValue(63);
  EXPECT_EQ(note.GetText(), "D#4");
  note.SetValue(0);
  EXPECT_EQ(note.GetText(), "C -1");
  note.SetValue(500);
  EXPECT_EQ(note.GetText(), "G 9");
  note.SetText("d#5");
  EXPECT_EQ(note.GetValue(), 75.0f);
  EXPECT_TRUE(note.StepBy(1));
  EXPECT_EQ(note.GetText(), "E 5");

  CMidiWhiteKeyEdit key(&frame, &frame);
  EXPECT_EQ(key.GetText(), "C4");
  key.SetText("B9");
  EXPECT_EQ(key.GetValue(), 74.0f);
  key.SetValue(12);
  EXPECT_EQ(key.GetText(), "A0");
}

}  // namespace

}  // namespace midi_note_edit_test
