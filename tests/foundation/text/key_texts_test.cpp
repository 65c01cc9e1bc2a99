/*
 * Checks that key names and key values convert both ways without loss. Most checks are table rows:
 * a text is parsed, the key is compared, and the key is written again as its normal text. Menu
 * keys get a further pass, in which the stored text is parsed a second time and must give an equal
 * key. No state is shared between the tests.
 */
#include "foundation/text/key_texts.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/runtime/mouse_state.h"
#include "foundation/text/midi_note_names.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace key_texts_test {

namespace {

TEST(Keys, MidiNoteNamesAndTriggerKeys) {
  // The expected octave is the note divided by 12, less one: 60 / 12 - 1 = 4, and 127 = 10 * 12 +
  // 7 gives G 9.
  EXPECT_EQ(MidiNoteName(60, 4).View(), "C 4");
  EXPECT_EQ(MidiNoteName(63, 4).View(), "D#4");
  EXPECT_EQ(MidiNoteName(0, 4).View(), "C -1");
  EXPECT_EQ(MidiNoteName(127, 4).View(), "G 9");
  int32_t note = -1;
  EXPECT_TRUE(ParseMidiNoteName("C -1", 4, note));
  EXPECT_EQ(note, 0);
  EXPECT_FALSE(ParseMidiNoteName("G#9", 4, note));  // 128

  struct Case {
    const char* text;
    LTriggerKey key;
    const char* written;  // TriggerKeyText of the key
  };
  // Near-identical texts part here: "F12" is a function key but "F 4", with a blank, is note 65,
  // and "D3" is a numbered key while "D#4" is a note. "C4" parses without the blank, yet is
  // written back as "C 4".
  const Case cases[] = {
      {"", {}, ""},
      {"7", {LTriggerKind::kNumber, 7}, "7"},
      {"q", {LTriggerKind::kLetter, 'Q'}, "Q"},
      {"?", {}, ""},
      {"F12", {LTriggerKind::kFunction, 12}, "F12"},
      {"D3", {LTriggerKind::kNumbered, 3}, "D3"},
      {"EXT", {LTriggerKind::kExternal, 0}, "EXT"},
      {"F 4", {LTriggerKind::kNote, 65}, "F 4"},
      {"D#4", {LTriggerKind::kNote, 63}, "D#4"},
      {"C4", {LTriggerKind::kNote, 60}, "C 4"},
      {"nonsense", {}, ""},
  };
  for (const Case& c : cases) {
    const LTriggerKey key = ParseTriggerKeyText(c.text);
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(TriggerKeyText(key).View(), c.written) << c.text;
  }
}

// The stored menu-key form and its display form, one table for both
// directions.
TEST(Keys, MenuKeyTextAndDisplayForms) {
  struct Case {
    const char* text;
    bool ok;
    LMenuKey key;
    const char* display;
  };
  // Command is implied unless the prefix has n; c, s and o add Control, Shift and Option, and the
  // unknown x is skipped. On display Command reads Ctrl and Control reads Meta. "sa" fails because
  // a lowercase letter is no key.
  const Case cases[] = {
      {"A", true, {'A', kMenuKeyCommand}, "Ctrl+A"},
      {"csA", true, {'A', kMenuKeyControl | kMenuKeyShift | kMenuKeyCommand}, "Meta+Ctrl+Shift+A"},
      {"nF", true, {'F', 0}, "F"},
      {"oK", true, {'K', kMenuKeyOption | kMenuKeyCommand}, "Ctrl+Alt+K"},
      {"cnK", true, {'K', kMenuKeyControl}, "Meta+K"},
      {"osnZ", true, {'Z', kMenuKeyOption | kMenuKeyShift}, "Alt+Shift+Z"},
      {" ", true, {' ', kMenuKeyCommand}, "Ctrl+Space"},
      {"n ", true, {' ', 0}, "Space"},
      {"xA", true, {'A', kMenuKeyCommand}, "Ctrl+A"},
      {"sa", false, {}, ""},
      {"", false, {}, ""},
      {"c\x7F", false, {}, ""},
  };
  for (const Case& c : cases) {
    LMenuKey key;
    EXPECT_EQ(MenuKeyFromText(c.text, key), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(key, c.key) << c.text;
    LInlineTextStream display;
    EXPECT_TRUE(MenuKeyDisplayText(key, display));
    EXPECT_EQ(display.View(), c.display) << c.text;
    LInlineTextStream stored;
    EXPECT_TRUE(MenuKeyText(key, stored));
    LMenuKey again;
    // Keys are compared, not texts: "A" and "xA" give the same key, so the stored text can't match
    // both.
    ASSERT_TRUE(MenuKeyFromText(stored.CStr(), again));
    EXPECT_EQ(again, key) << stored.View();
  }
  LMenuKey untouched;
  EXPECT_FALSE(MenuKeyFromText(nullptr, untouched));
}

TEST(Keys, MenuKeyFromEventKeepsShiftForLettersOnly) {
  LMenuKey key;
  LInlineTextStream out;
  EXPECT_TRUE(MenuKeyFromEvent('k', kModifierShift | kModifierCommand, key, out));
  EXPECT_EQ(key, (LMenuKey{'K', kMenuKeyShift | kMenuKeyCommand}));
  LInlineTextStream digit;
  // Shift is dropped for the digit, so only Option is left; the stored form then needs n to say
  // that Command is absent.
  EXPECT_TRUE(MenuKeyFromEvent('1', kModifierShift | kModifierOption, key, digit));
  EXPECT_EQ(key.flags, kMenuKeyOption);
  LInlineTextStream stored;
  EXPECT_TRUE(MenuKeyText(key, stored));
  EXPECT_EQ(stored.View(), "on1");
  LInlineTextStream none;
  EXPECT_FALSE(MenuKeyFromEvent(0x1B, kModifierCommand, key, none));
  EXPECT_EQ(none.Length(), 0u);
  EXPECT_TRUE(EvHasMenuModifier(kModifierOption));
  EXPECT_FALSE(EvHasMenuModifier(kModifierShift));
}

}  // namespace

}  // namespace key_texts_test
