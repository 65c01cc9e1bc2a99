// The Fonts window on the Qt desktop: choosing another text font lays the
// open window out again in it, and the window takes exactly its new size,
// back to the old one when the choice is cleared.
// tests/ui/dialogs/view_prefs_dialog.png is a picture of the window with a
// 16-point serif text font, for review, made with:
// quorvane-shot scene viewprefs tests/ui/dialogs/view_prefs_dialog.png
#include "ui/dialogs/view_prefs_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDialog>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "foundation/records/param_list.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/layout_support.h"
#include "ui/dialogs/view_prefs.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace view_prefs_dlg_offscreen_test {

namespace {

QImage Grab(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget()->grab().toImage();
}

class QtViewPrefsDlg : public ::testing::Test {
 protected:
  QtViewPrefsDlg() {
    layout_support::UseAppResources();
    RegisterParamListSchemas();
    CViewPrefs::Instance().SetStore(list.get());
  }
  ~QtViewPrefsDlg() override { CViewPrefs::Instance().SetStore(nullptr); }

  LRecPtr list = LParamList::NewList();
  LMouseState mouse;
  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
};

TEST_F(QtViewPrefsDlg, AnotherTextFontLaysTheOpenWindowOutAgainAtExactlyItsNewSize) {
  CViewPrefsDlg dialog(&root, nullptr);
  dialog.SelectWindow();
  QApplication::processEvents();
  const CLRect before = dialog.WindowContentRect();
  CTextSlot& family = static_cast<CVPFontCell&>(*CCellListPane::CellRef(dialog.List(), {0, 1}, false).Frame()).Family();
  const int32_t slot_before = family.Frame().Height();

  CViewPrefs::Instance().SetFont(1, {"", "DejaVu Serif", 20.0f, false, false});
  QApplication::processEvents();
  QFont serif("DejaVu Serif");
  serif.setPointSizeF(20.0);
  const int32_t grown = QFontMetrics(serif).height() - QFontMetrics(QFont("DejaVu Sans", 10)).height();
  ASSERT_GT(grown, 0);
  const CLRect after = dialog.WindowContentRect();
  EXPECT_GE(after.Height() - before.Height(), grown * CViewPrefs::kFontCount) << "every row is taller";
  EXPECT_GT(after.Width(), before.Width()) << "the rows' family columns are measured in the new font";
  CTextSlot& shown = static_cast<CVPFontCell&>(*CCellListPane::CellRef(dialog.List(), {0, 1}, false).Frame()).Family();
  EXPECT_EQ(shown.Frame().Height() - slot_before, grown);
  EXPECT_EQ(shown.Text(), "DejaVu Serif 20");
  const QImage picture = Grab(dialog);
  EXPECT_EQ(picture.width(), after.Width());
  EXPECT_EQ(picture.height(), after.Height());

  CViewPrefs::Instance().SetFont(1, platform::PanelFont{});
  QApplication::processEvents();
  EXPECT_EQ(dialog.WindowContentRect().Width(), before.Width()) << "the fixed window shrinks back";
  EXPECT_EQ(dialog.WindowContentRect().Height(), before.Height());
}

// The font panel the user works in serves the Fonts window: its Close Window
// stays on offer and closes it, and the panel with it.
TEST_F(QtViewPrefsDlg, CloseWindowClosesTheFontsWindowWhileTheUserWorksInTheFontPanel) {
  LWindow::InstallCommandTargetQuery(loop);
  LMenuBar bar(&root);
  auto window_menu = std::make_unique<LMenu>(&bar, "Window");
  LMenu* const menu = window_menu.get();
  bar.AddMenu(std::move(window_menu));
  LMenuItem* const close = menu->AddItem(std::make_unique<LMenuItem>(menu, "Close Window", LStdCmd_Close));
  CViewPrefsDlg dialog(&root, nullptr);
  dialog.SelectWindow();
  QApplication::processEvents();
  dialog.List().FocusCellAt({0, 1});
  QPointer<QFontDialog> panel;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* shown = qobject_cast<QFontDialog*>(widget); shown && shown->isVisible()) panel = shown;
  }
  ASSERT_NE(panel, nullptr) << "the focused row opened the panel";
  panel->activateWindow();  // the user clicks into it
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), panel);

  RunMenuReadyPass(MenuCommandTarget());
  EXPECT_TRUE(close->IsEnabled());
  LMessage(LMenuItem_Selected, close, MenuCommandTarget()).Send();
  QApplication::processEvents();
  EXPECT_FALSE(dialog.Window()->IsVisible());
  EXPECT_FALSE(panel && panel->isVisible());
}

}  // namespace

}  // namespace view_prefs_dlg_offscreen_test
