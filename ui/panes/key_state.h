// The keyboard state: the one object every "LKeyboard_Down", "LKeyboard_Up"
// and "LKeyboard_Char" comes from. A receiver reads the key from the
// message's origin: the first byte of the key's characters (back-tab with
// Shift reads as Tab), the platform key code, the modifier flags, the first
// code point, the first byte ignoring modifiers, the platform's event, and
// the pass-through flag.
// Delivery of a key press: the state records the event (the pass-through
// flag becomes true), "LKeyboard_Down" goes to the receiver (the focus
// target of the key window's frame); when a handler cleared the flag during
// that delivery (it lets the key through as a character), the flag is set
// again and "LKeyboard_Char" follows to the same receiver. A press that
// arrives from a source (a window) while a press of the same source is being
// delivered is dropped; a press from another source (a modal dialog run from
// inside the delivery, say) is delivered, and the outer press's record is
// put back when it returns. A native text field sees a key only when the
// flag is false at the end.
// The first state made is the process-wide instance.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/runtime/message.h"
#include "platform/input/key_event.h"
#include "platform/input/native_event.h"

QV_EVENT(LKeyboard_Down);
QV_EVENT(LKeyboard_Up);
QV_EVENT(LKeyboard_Char);

// What a key means to a list: the arrows, and Enter, Return or line feed.
enum class LKeyNavigation : uint32_t { kNone = 0, kLeft = 1, kRight = 2, kUp = 3, kDown = 4, kEnter = 5 };

class LKeyState : public LHandler {
 public:
  static constexpr uint8_t kTab = 9;
  static constexpr uint8_t kBackTab = 0x19;

  LKeyState() noexcept;
  // Releases the kept platform event.
  ~LKeyState() override;

  static LKeyState* Instance() noexcept;

  // Records a key event; the pass-through flag becomes true.
  void Update(platform::KeyEvent event);
  // See the header comment; false when the press was dropped. `source` is
  // the window the press comes from (null: no particular one).
  bool DeliverKeyDown(platform::KeyEvent event, LHandler* receiver, const void* source = nullptr);
  void DeliverKeyUp(platform::KeyEvent event, LHandler* receiver);

  uint8_t Character() const noexcept { return m_character; }
  uint32_t KeyCode() const noexcept { return m_key_code; }
  uint32_t Modifiers() const noexcept { return m_modifiers; }
  bool PassThrough() const noexcept { return m_pass_through; }
  // A receiver of "LKeyboard_Down" clears it to have the key as a character.
  void SetPassThrough(bool pass_through) noexcept { m_pass_through = pass_through; }
  const platform::NativeEvent* Event() const noexcept { return m_event.get(); }
  char32_t UnicodeChar() const noexcept { return m_unicode; }
  uint8_t CharIgnoringModifiers() const noexcept { return m_char_ignoring_modifiers; }

  bool IsShiftDown() const noexcept { return (m_modifiers & platform::kEventShift) != 0; }
  bool IsControlDown() const noexcept { return (m_modifiers & platform::kEventControl) != 0; }
  bool IsOptionDown() const noexcept { return (m_modifiers & platform::kEventOption) != 0; }
  bool IsCommandDown() const noexcept { return (m_modifiers & platform::kEventCommand) != 0; }
  LKeyNavigation Navigation() const noexcept;

 private:
  uint8_t m_character = 0;
  uint32_t m_key_code = 0;
  uint32_t m_modifiers = 0;
  bool m_pass_through = false;
  std::unique_ptr<platform::NativeEvent> m_event;
  char32_t m_unicode = 0;
  uint8_t m_char_ignoring_modifiers = 0;
  std::vector<const void*> m_delivering;  // the sources of the presses being delivered
};
