// The save-changes question on the Qt desktop: it names an unnamed document
// "untitled", and a click on Save, Cancel or Don't Save answers 1, 0 or 2.
// tests/ui/dialogs/save_changes_dialog.png is a picture of the question for
// review, made with:
//   quorvane-shot scene savechanges tests/ui/dialogs/save_changes_dialog.png
#include "ui/dialogs/save_changes_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <string>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_control_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/layout_support.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace save_changes_dialog_offscreen_test {

namespace {

// Turns without the awaited result after which a run counts as stuck (the
// act it waited for went nowhere) and is ended.
constexpr int kTurnsBeforeStuck = 20;

QWidget* WidgetOf(const LStdCtl& control) {
  return static_cast<platform::qt::QtNativeControl&>(*control.Native()).Widget();
}

class QtSaveChangesDialog : public ::testing::Test {
 protected:
  QtSaveChangesDialog() {
    layout_support::UseAppResources();
    LWindow::InstallModalWindowQuery(loop);
  }
  ~QtSaveChangesDialog() override { loop.SetModalWindowQuery({}); }

  LKeyState keys;
  LMouseState mouse;
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
};

TEST_F(QtSaveChangesDialog, AnUnnamedDocumentIsUntitledAndEachButtonGivesItsAnswer) {
  enum class Button { kSave, kCancel, kDontSave };
  struct Case {
    Button button;
    uint32_t answer;
  };
  for (const Case& c : {Case{Button::kSave, 1}, Case{Button::kCancel, 0}, Case{Button::kDontSave, 2}}) {
    SCOPED_TRACE(int(c.button));
    CSaveChangesDialog question(&root, nullptr);
    question.SetTitleText("Quorvane");
    std::string title;
    bool stuck = false;
    int turns = 0;
    QTimer::singleShot(0, [&] {
      title = question.Window()->GetTitle().ToString();
      LStdButton& button = c.button == Button::kSave     ? question.SaveButton()
                           : c.button == Button::kCancel ? question.CancelButtonPane()
                                                         : question.DontSaveButton();
      QWidget* widget = WidgetOf(button);
      QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    });
    events.SetTurnCallback([&] {
      if (++turns < kTurnsBeforeStuck) return;
      stuck = true;
      question.SetResult(LModalDialog::kResultEscape);
      events.Wake();
    });
    EXPECT_EQ(question.Ask(CSaveChangesDialog::kQuestionClose), c.answer);
    events.SetTurnCallback({});
    EXPECT_FALSE(stuck) << "the click went nowhere";
    EXPECT_NE(question.Message().find("\u201cuntitled\u201d"), std::string::npos) << question.Message();
    EXPECT_EQ(title, "Quorvane");
  }
  QApplication::processEvents();
}

TEST_F(QtSaveChangesDialog, ANamedDocumentIsNamedAndSaveIsTheDefaultButton) {
  CSaveChangesDialog question(&root, nullptr);
  question.SetDocumentName("Front wash.qvc");
  QTimer::singleShot(0, [&] {
    QTest::keyClick(static_cast<platform::qt::QtWindow*>(question.Window()->Native())->Widget(), Qt::Key_Return);
  });
  bool stuck = false;
  int turns = 0;
  events.SetTurnCallback([&] {
    if (++turns < kTurnsBeforeStuck) return;
    stuck = true;
    question.SetResult(LModalDialog::kResultEscape);
    events.Wake();
  });
  EXPECT_EQ(question.Ask(CSaveChangesDialog::kQuestionQuit), CSaveChangesDialog::kAnswerSave);
  events.SetTurnCallback({});
  EXPECT_FALSE(stuck) << "Return went nowhere";
  EXPECT_NE(question.Message().find("\u201cFront wash.qvc\u201d"), std::string::npos) << question.Message();
  EXPECT_EQ(question.Message().find("%0"), std::string::npos);
  EXPECT_TRUE(question.SaveButton().IsDefault());
  EXPECT_FALSE(question.DontSaveButton().IsDefault());
  QApplication::processEvents();
}

}  // namespace

}  // namespace save_changes_dialog_offscreen_test
