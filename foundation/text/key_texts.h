// The text forms of menu keys and of cue trigger keys: the form stored in
// preferences and documents, and the form shown to the user.
// A menu key is a character and Control, Option, Shift and Command flags; it
// is stored as lower-case modifier letters before the character ("csA") and
// shown as the menus show it, with Ctrl for Command, Alt for Option and Meta
// for Control ("Meta+Ctrl+Shift+A"; platform/controls/native_menu.h). A trigger key is a number, a
// letter, "F" or "D" and a number, "EXT", or a MIDI note name
// (midi_note_names.h). Key events' modifier flags are the kModifier... bits
// of the mouse and key states (foundation/runtime/mouse_state.h).
// Any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/lstr.h"
#include "foundation/text/text_stream.h"

// ---- Menu keys ---------------------------------------------------------------

// A menu key: the character, upper-cased, and modifier flags.
inline constexpr uint32_t kMenuKeyShift = 1;
inline constexpr uint32_t kMenuKeyControl = 2;
inline constexpr uint32_t kMenuKeyOption = 4;
inline constexpr uint32_t kMenuKeyCommand = 8;

struct LMenuKey {
  uint32_t character = 0;
  uint32_t flags = 0;
  friend bool operator==(const LMenuKey&, const LMenuKey&) = default;
};

// From a key event's character and platform modifier flags (kModifier... of
// mouse_state.h): the character upper-cased, Control, Option, Command, and
// Shift only for a letter; then the display text is written (its result).
bool MenuKeyFromEvent(uint32_t character, uint32_t modifier_flags, LMenuKey& key,
                      LTextWriter& out);
// True when Control, Option or Command is among the platform modifier flags.
bool EvHasMenuModifier(uint32_t modifier_flags) noexcept;
// The display form: "Meta+" for Control, "Ctrl+" for Command, "Alt+" for
// Option, "Shift+", then "Space" or the character. False, writing nothing, unless
// the character is printable ASCII (32 to 126).
bool MenuKeyDisplayText(const LMenuKey& key, LTextWriter& out);
// The stored text form: "c" Control, "o" Option, "s" Shift (for a letter
// only), "n" without Command, then the character. False, writing nothing,
// unless the character is printable ASCII.
bool MenuKeyText(const LMenuKey& key, LTextWriter& out);
// Reads the stored form: flags start at Command; leading lower-case letters
// are modifiers ("c", "o", "s" add, "n" removes Command, others are
// ignored); the next character is the key and must be printable ASCII. A
// null text or one that ends before a key gives false.
bool MenuKeyFromText(const char* text, LMenuKey& key);

// ---- Cue trigger keys ----------------------------------------------------------

enum class LTriggerKind : uint8_t {
  kNone = 0,
  kNumber = 1,    // a number key: value is the number
  kLetter = 2,    // a letter key: value is the upper-case letter's code
  kFunction = 3,  // "F" and a number
  kNote = 4,      // a MIDI note (MidiNoteName with offset 4)
  kNumbered = 5,  // "D" and a number: the second numbered family
  kExternal = 6,  // "EXT"
};

struct LTriggerKey {
  LTriggerKind kind = LTriggerKind::kNone;
  int32_t value = 0;
  friend bool operator==(const LTriggerKey&, const LTriggerKey&) = default;
};

inline constexpr int32_t kTriggerNoteOctaveOffset = 4;

LStr TriggerKeyText(const LTriggerKey& key);
// An empty text clears the assignment; one character is a digit (kind 1) or
// a letter (kind 2, upper-cased), else cleared; a longer text is "F" or "D"
// followed by digits (kinds 3 and 5), "EXT" (6), or else a note name (4;
// cleared when it names no note).
LTriggerKey ParseTriggerKeyText(std::string_view text);
