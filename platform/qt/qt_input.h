// Qt's input events in the program's terms: the modifier bits, the
// characters and key codes of a key, the global point of the mouse, and the
// holder that keeps a Qt event for the mouse and key states.
// Modifiers: Ctrl stands for Command, Alt for Option, Meta (Super) for
// Control, Shift for Shift (the bits of platform/input/key_event.h).
// Keys: a key gives the characters its text has, except that with Command or
// Control down a key of the ASCII range gives its own character (Ctrl+S gives
// "s", not the control character 0x13) and the special keys give fixed
// characters: the arrows U+F700 to U+F703, Tab and back-tab 9 (back-tab with
// the Shift bit), Return 13, Enter 3, Escape 27, Backspace 8, Delete 127.
// The key code is the one the program's function-key table knows for F1 to
// F12 (122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111) and for the
// arrows (126 up, 125 down, 123 left, 124 right); other keys give 0.
// Main thread only.
#pragma once

#include <QInputEvent>
#include <QKeyEvent>
#include <Qt>
#include <cstdint>
#include <memory>

#include "platform/drawing/geometry.h"
#include "platform/input/key_event.h"
#include "platform/input/native_event.h"

namespace platform::qt {

// A copy of a Qt input event, kept while the program holds on to it.
class QtInputEvent final : public NativeEvent {
 public:
  explicit QtInputEvent(const QInputEvent& event);
  ~QtInputEvent() override;

  const QInputEvent& Event() const noexcept { return *m_event; }

 private:
  std::unique_ptr<QInputEvent> m_event;
};

uint32_t ModifierFlags(Qt::KeyboardModifiers modifiers) noexcept;

// The key code of the function-key table, or 0.
uint16_t KeyCodeOf(int qt_key) noexcept;

// A key press or release as the program's key event (its native event a copy
// of `event`); a key that is a modifier alone gives KeyEvent::Kind::kModifiers.
KeyEvent ToKeyEvent(const QKeyEvent& event);

// A Qt point (logical pixels, maybe fractional) rounded to whole pixels.
Point ToPoint(const QPointF& point) noexcept;

}  // namespace platform::qt
