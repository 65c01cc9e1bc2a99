// The message box on the Qt desktop: its time-out ends the run without any
// event, and Return, Escape and the close box give the answers a user
// expects with and without Cancel.
// tests/ui/dialogs/message_dialog.png is a picture of the box for review,
// made with: quorvane-shot scene message tests/ui/dialogs/message_dialog.png
#include "ui/dialogs/message_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/system/clock.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/layout_support.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace message_dialog_offscreen_test {

namespace {

// Turns without the awaited result after which a run counts as stuck (the
// act it waited for went nowhere) and is ended.
constexpr int kTurnsBeforeStuck = 20;

QWidget* WidgetOf(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

class QtMessageDialog : public ::testing::Test {
 protected:
  QtMessageDialog() {
    layout_support::UseAppResources();
    LWindow::InstallModalWindowQuery(loop);
  }
  ~QtMessageDialog() override { loop.SetModalWindowQuery({}); }


  LKeyState keys;
  LMouseState mouse;
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
};

TEST_F(QtMessageDialog, AFiveSecondTimeOutAnswersOkWhenNobodyActs) {
  platform::ManualClock clock(1000);
  CSimpleMessageDialog box(&root, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
  // Each modal step that would wait lets one second pass instead.
  std::vector<uint64_t> step_times;
  bool on_screen = true;
  events.SetTurnCallback([&] {
    step_times.push_back(clock.Now());
    on_screen = on_screen && box.Window()->IsVisible();
    if (step_times.size() > 20) box.SetResult(LModalDialog::kResultEscape);  // a broken time-out ends too
    clock.Advance(1000);
    events.Wake();
  });
  EXPECT_EQ(box.Run("Output stops in five seconds.", 5, true), CSimpleMessageDialog::kAnswerOk);
  events.SetTurnCallback({});
  EXPECT_EQ(clock.Now(), 6000u) << "the run ended at the time-out, not before and not much later";
  EXPECT_TRUE(on_screen);
  EXPECT_EQ(box.Message(), "Output stops in five seconds.");
}

TEST_F(QtMessageDialog, KeysAndTheCloseBoxAnswerAsTheButtonsTheyPress) {
  enum class Act { kReturn, kEscape, kClose };
  struct Case {
    bool with_cancel;
    Act act;
    uint32_t answer;
  };
  const Case cases[] = {
      {false, Act::kReturn, 1}, {false, Act::kEscape, 1}, {false, Act::kClose, 1},
      {true, Act::kReturn, 1},  {true, Act::kEscape, 0},  {true, Act::kClose, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.with_cancel << " " << int(c.act));
    CSimpleMessageDialog box(&root, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
    bool cancel_shown = false;
    // A step that would wait for ever means the act went nowhere.
    bool stuck = false;
    int turns = 0;
    events.SetTurnCallback([&] {
      if (++turns < kTurnsBeforeStuck) return;
      stuck = true;
      box.SetResult(LModalDialog::kResultEscape);
      events.Wake();
    });
    QTimer::singleShot(0, [&] {
      cancel_shown = box.CancelButtonPane().IsVisible();
      QWidget* widget = WidgetOf(box);
      if (c.act == Act::kReturn) QTest::keyClick(widget, Qt::Key_Return);
      if (c.act == Act::kEscape) QTest::keyClick(widget, Qt::Key_Escape);
      if (c.act == Act::kClose) widget->close();
    });
    EXPECT_EQ(box.Run("DMX input lost.", 0, c.with_cancel), c.answer);
    events.SetTurnCallback({});
    EXPECT_FALSE(stuck);
    EXPECT_EQ(cancel_shown, c.with_cancel);
  }
  QApplication::processEvents();
}

}  // namespace

}  // namespace message_dialog_offscreen_test
