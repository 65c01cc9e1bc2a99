// Qt's keys and modifiers in the program's terms: the modifier bits, the
// characters with and without modifiers, the function-key codes, and the
// modifier keys alone.
#include "platform/qt/qt_input.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace qt_input_offscreen_test {

namespace {

using platform::KeyEvent;
using platform::qt::ModifierFlags;
using platform::qt::ToKeyEvent;

TEST(QtInput, CtrlIsCommandAltIsOptionMetaIsControl) {
  EXPECT_EQ(ModifierFlags(Qt::ControlModifier), platform::kEventCommand);
  EXPECT_EQ(ModifierFlags(Qt::AltModifier), platform::kEventOption);
  EXPECT_EQ(ModifierFlags(Qt::MetaModifier), platform::kEventControl);
  EXPECT_EQ(ModifierFlags(Qt::ShiftModifier), platform::kEventShift);
  EXPECT_EQ(ModifierFlags(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier),
            platform::kEventShift | platform::kEventCommand);
}

TEST(QtInput, KeysGiveTheCharactersAndCodesTheProgramKnows) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;  // what Qt gives
    const char* characters;
    const char* ignoring_modifiers;
    uint16_t key_code;
    uint32_t flags;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", "a", "a", 0, 0},
      {Qt::Key_A, Qt::ShiftModifier, "A", "A", "a", 0, platform::kEventShift},
      // Ctrl+S is Command-S: its letter, not the control character Qt gives.
      {Qt::Key_S, Qt::ControlModifier, "\x13", "s", "s", 0, platform::kEventCommand},
      {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "\x13", "S", "s", 0,
       platform::kEventCommand | platform::kEventShift},
      {Qt::Key_Comma, Qt::MetaModifier, ",", ",", ",", 0, platform::kEventControl},
      {Qt::Key_Adiaeresis, Qt::NoModifier, "ä", "ä", "ä", 0, 0},
      {Qt::Key_Up, Qt::NoModifier, "", "\uF700", "\uF700", 126, 0},
      {Qt::Key_Down, Qt::NoModifier, "", "\uF701", "\uF701", 125, 0},
      {Qt::Key_Left, Qt::NoModifier, "", "\uF702", "\uF702", 123, 0},
      {Qt::Key_Right, Qt::AltModifier, "", "\uF703", "\uF703", 124, platform::kEventOption},
      // Back-tab is Tab with Shift, whether Qt says Backtab or Shift+Tab.
      {Qt::Key_Backtab, Qt::ShiftModifier, "", "\t", "\t", 0, platform::kEventShift},
      {Qt::Key_Backtab, Qt::NoModifier, "", "\t", "\t", 0, platform::kEventShift},
      {Qt::Key_Tab, Qt::ShiftModifier, "\t", "\t", "\t", 0, platform::kEventShift},
      {Qt::Key_Return, Qt::NoModifier, "\r", "\r", "\r", 0, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", "\x03", "\x03", 0, 0},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b", "\x1b", 0, 0},
      {Qt::Key_F1, Qt::NoModifier, "", "\uF704", "\uF704", 122, 0},
      {Qt::Key_F2, Qt::NoModifier, "", "\uF705", "\uF705", 120, 0},
      {Qt::Key_F5, Qt::NoModifier, "", "\uF708", "\uF708", 96, 0},
      {Qt::Key_F12, Qt::ControlModifier, "", "\uF70F", "\uF70F", 111, platform::kEventCommand},
  };
  for (const Case& c : cases) {
    const QKeyEvent qt_event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    const KeyEvent key = ToKeyEvent(qt_event);
    SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.key);
    EXPECT_EQ(key.kind, KeyEvent::Kind::kDown);
    EXPECT_EQ(key.characters, c.characters);
    EXPECT_EQ(key.characters_ignoring_modifiers, c.ignoring_modifiers);
    EXPECT_EQ(key.key_code, c.key_code);
    EXPECT_EQ(key.modifiers, c.flags);
    ASSERT_NE(key.native, nullptr);
  }
}

TEST(QtInput, AReleaseIsAKeyUpAndAModifierAloneOnlyItsFlags) {
  const QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(ToKeyEvent(release).kind, KeyEvent::Kind::kUp);

  // Qt's events for a modifier key carry the state before it (X11's way);
  // the key's own flag is in the state after.
  const QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
  const KeyEvent key = ToKeyEvent(shift);
  EXPECT_EQ(key.kind, KeyEvent::Kind::kModifiers);
  EXPECT_EQ(key.modifiers, platform::kEventShift);
  EXPECT_TRUE(key.characters.empty());
}

}  // namespace

}  // namespace qt_input_offscreen_test
