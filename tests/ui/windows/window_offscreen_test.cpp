// Framework windows on the Qt desktop: keys typed into a window's widget
// reach the focus target of its frame through the key state, and a frame's
// window is a Qt window with its title.
#include "ui/windows/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <vector>

#include "platform/qt/desktop_qt.h"
#include "ui/frames/frame.h"
#include "ui/panes/key_state.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace window_offscreen_test {

namespace {

struct Key {
  LEventId id;
  uint8_t character;
  uint32_t modifiers;
  uint8_t ignoring_modifiers;
};

// A window frame that is its own focus target and keeps every key it gets.
class KeyFrame : public LFrame {
 public:
  explicit KeyFrame(LHandler* owner)
      : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6))) {}

  LPane* FocusTarget() override { return this; }
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LKeyboard_Down) || in.Is(LKeyboard_Up)) {
      const LKeyState& keys = *LKeyState::Instance();
      got.push_back({in.Is(LKeyboard_Down) ? LKeyboard_Down : LKeyboard_Up, keys.Character(), keys.Modifiers(),
                     keys.CharIgnoringModifiers()});
      return LMessage::Empty();
    }
    return LFrame::Handle(in);
  }

  std::vector<Key> got;
};

class Owner : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

QWidget* WidgetOf(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

TEST(QtFrameWindow, KeysReachTheFocusTargetWithTheProgramsModifiers) {
  LKeyState keys;
  Owner owner;
  KeyFrame frame(&owner);
  frame.SetTitle("Patch");
  frame.SelectWindow();
  QWidget* widget = WidgetOf(frame);
  EXPECT_EQ(widget->windowTitle(), QString("Patch"));

  QTest::keyClick(widget, Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(widget, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(widget, Qt::Key_Shift);  // a modifier alone is no key
  ASSERT_EQ(frame.got.size(), 4u);
  EXPECT_STREQ(frame.got[0].id, LKeyboard_Down);
  EXPECT_EQ(frame.got[0].character, 9);
  EXPECT_EQ(frame.got[0].modifiers, platform::kEventShift);
  EXPECT_STREQ(frame.got[1].id, LKeyboard_Up);
  EXPECT_STREQ(frame.got[2].id, LKeyboard_Down);
  EXPECT_EQ(frame.got[2].character, 's');
  EXPECT_EQ(frame.got[2].modifiers, platform::kEventCommand);
  EXPECT_EQ(frame.got[3].character, 's');
  EXPECT_STREQ(frame.got[3].id, LKeyboard_Up);
  QApplication::processEvents();
}

}  // namespace

}  // namespace window_offscreen_test
