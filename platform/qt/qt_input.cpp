#include "platform/qt/qt_input.h"

#include <cmath>
#include <string>

namespace platform::qt {
namespace {

struct SpecialKey {
  int qt_key;
  char32_t character;
  uint16_t key_code;
};

constexpr SpecialKey kSpecialKeys[] = {
    {Qt::Key_Up, kUpArrowChar, 126},
    {Qt::Key_Down, kDownArrowChar, 125},
    {Qt::Key_Left, kLeftArrowChar, 123},
    {Qt::Key_Right, kRightArrowChar, 124},
    {Qt::Key_Tab, 9, 0},
    {Qt::Key_Backtab, 9, 0},
    {Qt::Key_Return, 13, 0},
    {Qt::Key_Enter, 3, 0},
    {Qt::Key_Escape, 27, 0},
    {Qt::Key_Backspace, 8, 0},
    {Qt::Key_Delete, 127, 0},
    {Qt::Key_F1, 0xF704, 122},
    {Qt::Key_F2, 0xF705, 120},
    {Qt::Key_F3, 0xF706, 99},
    {Qt::Key_F4, 0xF707, 118},
    {Qt::Key_F5, 0xF708, 96},
    {Qt::Key_F6, 0xF709, 97},
    {Qt::Key_F7, 0xF70A, 98},
    {Qt::Key_F8, 0xF70B, 100},
    {Qt::Key_F9, 0xF70C, 101},
    {Qt::Key_F10, 0xF70D, 109},
    {Qt::Key_F11, 0xF70E, 103},
    {Qt::Key_F12, 0xF70F, 111},
};

const SpecialKey* FindSpecial(int qt_key) {
  for (const SpecialKey& special : kSpecialKeys) {
    if (special.qt_key == qt_key) return &special;
  }
  return nullptr;
}

bool IsModifierKey(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
      return true;
    default:
      return false;
  }
}

std::string Utf8(char32_t character) { return QString::fromUcs4(&character, 1).toStdString(); }

}  // namespace

QtInputEvent::QtInputEvent(const QInputEvent& event) : m_event(event.clone()) {}

QtInputEvent::~QtInputEvent() = default;

uint32_t ModifierFlags(Qt::KeyboardModifiers modifiers) noexcept {
  uint32_t flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= kEventShift;
  if (modifiers & Qt::ControlModifier) flags |= kEventCommand;
  if (modifiers & Qt::AltModifier) flags |= kEventOption;
  if (modifiers & Qt::MetaModifier) flags |= kEventControl;
  return flags;
}

uint16_t KeyCodeOf(int qt_key) noexcept {
  const SpecialKey* special = FindSpecial(qt_key);
  return special ? special->key_code : 0;
}

KeyEvent ToKeyEvent(const QKeyEvent& event) {
  KeyEvent key;
  const int qt_key = event.key();
  key.modifiers = ModifierFlags(event.modifiers());
  key.native = std::make_unique<QtInputEvent>(event);
  if (IsModifierKey(qt_key)) {
    key.kind = KeyEvent::Kind::kModifiers;
    return key;
  }
  key.kind = event.type() == QEvent::KeyRelease ? KeyEvent::Kind::kUp : KeyEvent::Kind::kDown;
  key.key_code = KeyCodeOf(qt_key);
  if (qt_key == Qt::Key_Backtab) key.modifiers |= kEventShift;

  if (const SpecialKey* special = FindSpecial(qt_key)) {
    key.characters = Utf8(special->character);
    key.characters_ignoring_modifiers = key.characters;
    return key;
  }
  const std::string text = event.text().toStdString();
  const bool ascii_key = qt_key >= Qt::Key_Space && qt_key <= Qt::Key_AsciiTilde;
  if (!ascii_key) {
    key.characters = text;
    key.characters_ignoring_modifiers = text;
    return key;
  }
  // Qt names letter keys by their capital.
  const bool letter = qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z;
  const char plain = static_cast<char>(letter ? qt_key - Qt::Key_A + 'a' : qt_key);
  key.characters_ignoring_modifiers = std::string(1, plain);
  if (key.modifiers & (kEventCommand | kEventControl)) {
    const bool capital = letter && (key.modifiers & kEventShift) != 0;
    key.characters = std::string(1, capital ? static_cast<char>(qt_key) : plain);
  } else {
    key.characters = text;
  }
  return key;
}

Point ToPoint(const QPointF& point) noexcept {
  return {static_cast<int32_t>(std::lround(point.x())), static_cast<int32_t>(std::lround(point.y()))};
}

}  // namespace platform::qt
