#include "foundation/text/key_texts.h"

#include "foundation/runtime/mouse_state.h"
#include "foundation/text/midi_note_names.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"
#include "platform/controls/native_menu.h"

namespace {

constexpr bool IsLowerLetter(char c) noexcept { return c >= 'a' && c <= 'z'; }
constexpr bool IsLetter(uint32_t c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsPrintableAscii(uint32_t c) noexcept { return c >= 32 && c <= 126; }
constexpr uint32_t AsciiUpper(uint32_t c) noexcept { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

// ---- Menu keys ---------------------------------------------------------------

bool MenuKeyFromEvent(uint32_t character, uint32_t modifier_flags, LMenuKey& key,
                      LTextWriter& out) {
  key.character = AsciiUpper(character);
  key.flags = 0;
  if (modifier_flags & kModifierControl) key.flags |= kMenuKeyControl;
  if (modifier_flags & kModifierOption) key.flags |= kMenuKeyOption;
  if ((modifier_flags & kModifierShift) && IsLetter(key.character)) key.flags |= kMenuKeyShift;
  if (modifier_flags & kModifierCommand) key.flags |= kMenuKeyCommand;
  return MenuKeyDisplayText(key, out);
}

bool EvHasMenuModifier(uint32_t modifier_flags) noexcept {
  return (modifier_flags & (kModifierControl | kModifierOption | kModifierCommand)) != 0;
}

bool MenuKeyDisplayText(const LMenuKey& key, LTextWriter& out) {
  if (!IsPrintableAscii(key.character)) return false;
  uint32_t shown_flags = 0;
  if (key.flags & kMenuKeyShift) shown_flags |= platform::kMenuKeyFlagShift;
  if (key.flags & kMenuKeyOption) shown_flags |= platform::kMenuKeyFlagOption;
  if (key.flags & kMenuKeyControl) shown_flags |= platform::kMenuKeyFlagControl;
  if (!(key.flags & kMenuKeyCommand)) shown_flags |= platform::kMenuKeyFlagNoCommand;
  out.WriteText(platform::MenuKeyShownText(key.character, shown_flags));
  return true;
}

bool MenuKeyText(const LMenuKey& key, LTextWriter& out) {
  if (!IsPrintableAscii(key.character)) return false;
  const uint32_t character = AsciiUpper(key.character);
  if (key.flags & kMenuKeyControl) out.AppendChar('c');
  if (key.flags & kMenuKeyOption) out.AppendChar('o');
  if ((key.flags & kMenuKeyShift) && IsLetter(character)) out.AppendChar('s');
  if (!(key.flags & kMenuKeyCommand)) out.AppendChar('n');
  out.AppendChar(static_cast<char>(character));
  return true;
}

bool MenuKeyFromText(const char* text, LMenuKey& key) {
  if (!text) return false;
  uint32_t flags = kMenuKeyCommand;
  const char* p = text;
  for (; IsLowerLetter(*p); ++p) {
    switch (*p) {
      case 'c': flags |= kMenuKeyControl; break;
      case 'o': flags |= kMenuKeyOption; break;
      case 's': flags |= kMenuKeyShift; break;
      case 'n': flags &= ~kMenuKeyCommand; break;
      default: break;
    }
  }
  const auto character = static_cast<uint8_t>(*p);
  if (!IsPrintableAscii(character)) return false;
  key.character = character;
  key.flags = flags;
  return true;
}

// ---- Cue trigger keys ----------------------------------------------------------

LStr TriggerKeyText(const LTriggerKey& key) {
  LInlineTextStream out;
  switch (key.kind) {
    case LTriggerKind::kNumber:
      out.WriteText(FormatLong(key.value));
      break;
    case LTriggerKind::kLetter:
      if (IsLetter(static_cast<uint32_t>(key.value))) out.AppendChar(AsciiUpper(static_cast<char>(key.value)));
      break;
    case LTriggerKind::kFunction:
      out.AppendChar('F');
      out.WriteText(FormatLong(key.value));
      break;
    case LTriggerKind::kNote:
      return MidiNoteName(key.value, kTriggerNoteOctaveOffset);
    case LTriggerKind::kNumbered:
      out.AppendChar('D');
      out.WriteText(FormatLong(key.value));
      break;
    case LTriggerKind::kExternal:
      out.WriteText("EXT");
      break;
    case LTriggerKind::kNone:
      break;
  }
  return out.ToStr();
}

LTriggerKey ParseTriggerKeyText(std::string_view text) {
  LTriggerKey key;
  if (text.empty()) return key;
  if (text.size() == 1) {
    const char c = text[0];
    if (IsDigitChar(c)) {
      key = {LTriggerKind::kNumber, c - '0'};
    } else if (IsLetter(static_cast<uint8_t>(c))) {
      key = {LTriggerKind::kLetter, AsciiUpper(c)};
    }
    return key;
  }
  int32_t number = 0;
  if (text[0] == 'F' && ParseDigits(text.substr(1), number)) return {LTriggerKind::kFunction, number};
  if (text[0] == 'D' && ParseDigits(text.substr(1), number)) return {LTriggerKind::kNumbered, number};
  if (text == "EXT") return {LTriggerKind::kExternal, 0};
  if (ParseMidiNoteName(text, kTriggerNoteOctaveOffset, number)) return {LTriggerKind::kNote, number};
  return key;
}
