// The menu-key dialog on the Qt desktop: which key presses become the key
// and how it is shown, and the registry asking through the dialog and
// telling its refusals in the message box.
// tests/ui/menus/menu_key_dialog.png is a picture of the dialog for review,
// made with: quorvane-shot scene menukey tests/ui/menus/menu_key_dialog.png
#include "ui/menus/menu_key_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/layout_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_key_reg.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"
#include "ui/windows/window.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace menu_key_dialog_offscreen_test {

namespace {

// Turns without a result after which a modal run counts as stuck.
constexpr int kTurnsBeforeStuck = 200;

QWidget* WindowWidget(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

LFrame* FrontDialog() {
  for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
    if (window->Kind() == LWindowSpec::kDialog && window->IsVisible()) return window->GetFrame();
  }
  return nullptr;
}

std::string RegText(uint32_t message) {
  LStrListResRef texts;
  texts.Open(LResKey(kMenuKeyRegTextsName), nullptr, kResTypeStrings);
  return texts.GetString(message).ToString();
}

class QtMenuKeyDialog : public ::testing::Test {
 protected:
  QtMenuKeyDialog() {
    layout_support::UseAppResources();
    LWindow::InstallModalWindowQuery(loop);
    LWindow::InstallCommandTargetQuery(loop);
  }
  ~QtMenuKeyDialog() override {
    events.SetTurnCallback({});
    loop.SetModalWindowQuery({});
    LMenuBar::SetCommandTarget(nullptr);
  }

  // Runs `steps` one per dialog that comes up in front, in order; a run
  // that waits on with nothing left to do is ended as stuck.
  void Script(std::vector<std::function<void(LFrame&)>> steps) {
    m_steps = std::move(steps);
    m_next = 0;
    m_turns = 0;
    events.SetTurnCallback([this] {
      LFrame* dialog = FrontDialog();
      if (dialog && m_next < m_steps.size()) {
        m_turns = 0;
        m_steps[m_next++](*dialog);
        return;
      }
      if (dialog && ++m_turns > kTurnsBeforeStuck) {
        stuck = true;
        if (auto* modal = dynamic_cast<LModalDialog*>(dialog)) modal->SetResult(LModalDialog::kResultEscape);
      }
      events.Wake();  // another turn soon
    });
  }
  size_t StepsDone() const { return m_next; }

  LKeyState keys;
  LMouseState mouse;
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
  bool stuck = false;

 private:
  std::vector<std::function<void(LFrame&)>> m_steps;
  size_t m_next = 0;
  int m_turns = 0;
};

TEST_F(QtMenuKeyDialog, PrintableKeysBecomeTheKeyAndTheOthersAreTheDialogsOwn) {
  CMenuKeyDlg dialog(&root, nullptr, "Blackout");
  dialog.SelectWindow();
  QApplication::processEvents();
  QWidget* widget = WindowWidget(dialog);
  EXPECT_TRUE(dialog.KeyText().IsEmpty());
  EXPECT_EQ(dialog.ShownKey(), "");

  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;   // the key afterwards, stored form
    const char* shown;  // and as shown
  };
  const Case cases[] = {
      {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, "sK", "Ctrl+Shift+K"},
      {Qt::Key_F1, Qt::ControlModifier, "sK", "Ctrl+Shift+K"},  // no character: ignored
      {Qt::Key_Left, Qt::NoModifier, "sK", "Ctrl+Shift+K"},
      {Qt::Key_Eacute, Qt::ControlModifier, "sK", "Ctrl+Shift+K"},  // not ASCII
      {Qt::Key_Tab, Qt::NoModifier, "sK", "Ctrl+Shift+K"},
      {Qt::Key_Backspace, Qt::NoModifier, "sK", "Ctrl+Shift+K"},
      {Qt::Key_Space, Qt::ControlModifier, " ", "Ctrl+Space"},
      {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, "oB", "Ctrl+Alt+B"},
      {Qt::Key_7, Qt::NoModifier, "n7", "7"},  // without Command
      {Qt::Key_AsciiTilde, Qt::ControlModifier, "~", "Ctrl+~"},
  };
  for (const Case& c : cases) {
    QTest::keyClick(widget, c.key, c.modifiers);
    EXPECT_EQ(dialog.KeyText().View(), c.text) << c.key;
    EXPECT_EQ(dialog.ShownKey(), c.shown) << c.key;
    EXPECT_EQ(dialog.Result(), LModalDialog::kResultRunning) << c.key;
  }

  // Return is OK and keeps the key; Escape is Cancel.
  QTest::keyClick(widget, Qt::Key_Return);
  EXPECT_EQ(dialog.Result(), LModalDialog::kResultDefault);
  EXPECT_EQ(dialog.KeyText().View(), "~");
  dialog.SetResult(LModalDialog::kResultRunning);
  QTest::keyClick(widget, Qt::Key_Escape);
  EXPECT_EQ(dialog.Result(), LModalDialog::kResultEscape);
  QApplication::processEvents();
}

// A main bar with Copy (its key "C" from the resource, so fixed) and
// Blackout without a key, the registry asking through the dialogs.
class QtMenuKeyAssign : public QtMenuKeyDialog {
 protected:
  QtMenuKeyAssign() {
    auto edit = std::make_unique<LMenu>(&bar, "Edit");
    copy = edit->AddItem(std::make_unique<LMenuItem>(edit.get(), "Copy", "CCopy"));
    copy->SetKey("C", true);
    blackout = edit->AddItem(std::make_unique<LMenuItem>(edit.get(), "Blackout", "CBlk"));
    bar.AddMenu(std::move(edit));
    UseMenuKeyDialogs(reg, &root);
  }

  static void Press(LFrame& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(WindowWidget(dialog), key, modifiers);
  }

  LMenuBar bar{&root};
  CMenuKeyReg reg{&root};
  LMenuItem* copy = nullptr;
  LMenuItem* blackout = nullptr;
  std::vector<std::string> messages;
};

TEST_F(QtMenuKeyAssign, AFixedItemIsRefusedInTheMessageBox) {
  ASSERT_TRUE(bar.IsMain());
  Script({[&](LFrame& box) {
    auto* message = dynamic_cast<CSimpleMessageDialog*>(&box);
    ASSERT_NE(message, nullptr);
    messages.push_back(message->Message());
    Press(box, Qt::Key_Return);
  }});
  reg.Assign(*copy);
  EXPECT_FALSE(stuck);
  EXPECT_EQ(messages, std::vector<std::string>{RegText(CMenuKeyReg::kItemKeyFixed)});
  EXPECT_EQ(reg.RowCount(), 0u);
  EXPECT_EQ(copy->KeyText().View(), "C");
}

TEST_F(QtMenuKeyAssign, AKeyTakenByAFixedItemIsRefusedAndTheDialogAsksAgain) {
  ASSERT_TRUE(bar.IsMain());
  Script({
      [&](LFrame& dialog) {
        auto* asking = dynamic_cast<CMenuKeyDlg*>(&dialog);
        ASSERT_NE(asking, nullptr);
        EXPECT_NE(asking->Prompt().find("“Blackout”"), std::string::npos) << asking->Prompt();
        Press(dialog, Qt::Key_C, Qt::ControlModifier);  // Copy's
        Press(dialog, Qt::Key_Return);
      },
      [&](LFrame& box) {
        auto* message = dynamic_cast<CSimpleMessageDialog*>(&box);
        ASSERT_NE(message, nullptr);
        messages.push_back(message->Message());
        Press(box, Qt::Key_Return);
      },
      [&](LFrame& dialog) {
        ASSERT_NE(dynamic_cast<CMenuKeyDlg*>(&dialog), nullptr);
        Press(dialog, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        Press(dialog, Qt::Key_Return);
      },
  });
  reg.Assign(*blackout);
  EXPECT_FALSE(stuck);
  EXPECT_EQ(StepsDone(), 3u);
  EXPECT_EQ(messages, std::vector<std::string>{RegText(CMenuKeyReg::kKeyTakenByFixed)});
  EXPECT_EQ(blackout->KeyText().View(), "sB");
  EXPECT_EQ(copy->KeyText().View(), "C");
  ASSERT_EQ(reg.RowCount(), 1u);
  EXPECT_EQ(reg.Cell(0, "cmd").View(), "CBlk");

  // Cancel changes nothing; OK without a key takes the shortcut away.
  Script({[&](LFrame& dialog) {
    Press(dialog, Qt::Key_K, Qt::ControlModifier);
    Press(dialog, Qt::Key_Escape);
  }});
  reg.Assign(*blackout);
  EXPECT_EQ(blackout->KeyText().View(), "sB");
  Script({[&](LFrame& dialog) { Press(dialog, Qt::Key_Return); }});
  reg.Assign(*blackout);
  EXPECT_FALSE(stuck);
  EXPECT_TRUE(blackout->KeyText().IsEmpty());
  EXPECT_EQ(reg.RowCount(), 0u);
}

}  // namespace

}  // namespace menu_key_dialog_offscreen_test
