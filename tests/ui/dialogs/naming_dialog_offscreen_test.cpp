// The name-entry dialog on the Qt desktop: OK follows the field being empty
// or not, and while the dialog runs modally the menus offer Help alone.
// tests/ui/dialogs/naming_dialog.png is a picture of the dialog for review,
// made with: quorvane-shot scene naming tests/ui/dialogs/naming_dialog.png
#include "ui/dialogs/naming_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_control_qt.h"
#include "platform/qt/native_menu_qt.h"
#include "platform/qt/native_text_field_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/layout_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace naming_dialog_offscreen_test {

namespace {

// Turns without the awaited result after which a run counts as stuck (the
// act it waited for went nowhere) and is ended.
constexpr int kTurnsBeforeStuck = 20;

QWidget* WidgetOf(const LStdCtl& control) {
  return static_cast<platform::qt::QtNativeControl&>(*control.Native()).Widget();
}

QWidget* WindowWidget(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

class QtNamingDialog : public ::testing::Test {
 protected:
  QtNamingDialog() {
    layout_support::UseAppResources();
    LWindow::InstallModalWindowQuery(loop);
    LWindow::InstallCommandTargetQuery(loop);
  }
  ~QtNamingDialog() override { loop.SetModalWindowQuery({}); }

  LKeyState keys;
  LMouseState mouse;
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
};

TEST_F(QtNamingDialog, OkIsEnabledExactlyWhileTheFieldHoldsText) {
  CNamingDialog naming(&root, nullptr);
  naming.SelectWindow();
  QApplication::processEvents();
  EXPECT_FALSE(naming.OkButton().IsEnabled()) << "a new dialog's field is empty";
  EXPECT_FALSE(WidgetOf(naming.OkButton())->isEnabled());

  naming.SetName("Front truss");
  EXPECT_TRUE(naming.OkButton().IsEnabled());
  naming.SetName("");
  EXPECT_FALSE(naming.OkButton().IsEnabled());

  naming.Field().RequestFocus();
  ASSERT_TRUE(naming.Field().Editor());
  QWidget* editor = static_cast<platform::qt::QtTextField*>(naming.Field().Editor()->Field())->Editor();
  QTest::keyClick(editor, Qt::Key_A);
  EXPECT_TRUE(naming.OkButton().IsEnabled()) << "one typed character";
  EXPECT_TRUE(WidgetOf(naming.OkButton())->isEnabled());
  QTest::keyClick(editor, Qt::Key_Backspace);
  EXPECT_FALSE(naming.OkButton().IsEnabled()) << "the field cleared";

  // Return on a disabled OK does nothing; typed text and Return answer OK.
  naming.SetResult(0);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(naming.Result(), 0u);
  QTest::keyClicks(editor, "Back");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(naming.Result(), LModalDialog::kResultDefault);
  EXPECT_EQ(naming.GetName(), "Back");
  QApplication::processEvents();
}

TEST_F(QtNamingDialog, WhileTheDialogRunsOnlyHelpIsEnabledInTheMenus) {
  LMenuBar app(&root, LResKey("APP"), nullptr);
  // The window behind the dialog would offer Save and Undo.
  struct Document : LFrame {
    explicit Document(LHandler* owner) : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6))) {}
    LMessage Handle(const LMessage& in) override {
      if (in.Is(LMenuBar_Ready)) {
        static_cast<LMenuBar*>(in.Origin())->EnableCommand(LStdCmd_Save);
        static_cast<LMenuBar*>(in.Origin())->EnableCommand(LStdCmd_Undo);
      }
      return LFrame::Handle(in);
    }
  } document(&root);
  document.SelectWindow();

  CNamingDialog naming(&root, nullptr);
  std::vector<std::string> enabled;
  QTimer::singleShot(0, [&] {
    for (const char* name : {"APPMENU", "FILE", "EDIT", "WINDOW", "HELP"}) {
      QMenu* menu = static_cast<platform::qt::QtNativeMenu*>(app.FindMenu(name)->Native())->Menu();
      emit menu->aboutToShow();
      for (const QAction* action : menu->actions()) {
        if (action->isEnabled() && !action->isSeparator() && !action->menu()) {
          enabled.push_back(action->text().section('\t', 0, 0).toStdString());
        }
      }
    }
    QTest::keyClick(WindowWidget(naming), Qt::Key_Escape);
  });
  bool stuck = false;
  int turns = 0;
  events.SetTurnCallback([&] {
    if (++turns < kTurnsBeforeStuck) return;
    stuck = true;
    naming.SetResult(LModalDialog::kResultEscape);
    events.Wake();
  });
  EXPECT_EQ(naming.DoModal(), LModalDialog::kResultEscape);
  events.SetTurnCallback({});
  EXPECT_FALSE(stuck) << "Escape went nowhere";
  EXPECT_EQ(enabled, (std::vector<std::string>{"Help"}));

  // With the dialog gone, the document's commands come back.
  QMenu* file = static_cast<platform::qt::QtNativeMenu*>(app.FindMenu("FILE")->Native())->Menu();
  naming.HideWindow();
  document.SelectWindow();
  emit file->aboutToShow();
  bool save_enabled = false;
  for (const QAction* action : file->actions()) save_enabled |= action->text().startsWith("Save\t") && action->isEnabled();
  EXPECT_TRUE(save_enabled);
  QApplication::processEvents();
}

}  // namespace

}  // namespace naming_dialog_offscreen_test
