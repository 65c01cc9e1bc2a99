// A key event as the backend hands it to the program: what kind of event,
// the modifier flags, the characters the key gives with and without its
// modifiers, the platform's key code, and the platform's own event object.
// Modifier flags use the bits of the mouse state's flags (kEventShift and
// the others below). Ctrl stands for Command, Alt for Option, Meta/Super
// for Control. The arrow keys give the characters U+F700 (up), U+F701
// (down), U+F702 (left) and U+F703 (right). Shift+Tab may give the back-tab
// character (0x19): the key state reads it as Tab with Shift.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/input/native_event.h"

namespace platform {

inline constexpr uint32_t kEventShift = 1u << 17;
inline constexpr uint32_t kEventControl = 1u << 18;
inline constexpr uint32_t kEventOption = 1u << 19;
inline constexpr uint32_t kEventCommand = 1u << 20;

inline constexpr char32_t kUpArrowChar = 0xF700;
inline constexpr char32_t kDownArrowChar = 0xF701;
inline constexpr char32_t kLeftArrowChar = 0xF702;
inline constexpr char32_t kRightArrowChar = 0xF703;

struct KeyEvent {
  enum class Kind : uint8_t { kDown, kUp, kModifiers };

  Kind kind = Kind::kDown;
  uint32_t modifiers = 0;
  std::string characters;                      // UTF-8; empty for a dead key
  std::string characters_ignoring_modifiers;  // UTF-8
  uint16_t key_code = 0;
  std::unique_ptr<NativeEvent> native;  // may be null
};

}  // namespace platform
