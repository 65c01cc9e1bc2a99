// Menus on the Qt desktop: each module window's QMenuBar shows the
// application's bar with the window's own menus, and Ctrl+S typed into a
// module window chooses Save only while the window's chain enables it.
#include "ui/menus/window_menu_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QImage>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/runtime/main_loop.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/native_control_qt.h"
#include "platform/qt/native_menu_qt.h"
#include "platform/qt/qt_event_loop.h"
#include "tests/support/layout_support.h"
#include "ui/controls/std_button.h"
#include "ui/draw/color_spec.h"
#include "ui/frames/frame.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace window_menu_bar_offscreen_test {

namespace {

QWidget* WidgetOf(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

std::vector<std::string> BarTitles(const LFrame& frame) {
  std::vector<std::string> titles;
  const QMenuBar* bar = WidgetOf(frame)->findChild<QMenuBar*>();
  if (!bar) return titles;
  for (const QAction* action : bar->actions()) titles.push_back(action->text().toStdString());
  return titles;
}

// A module window that serves Save while `save_enabled` and keeps the items
// chosen in it.
class DocumentFrame : public LFrame {
 public:
  DocumentFrame(LHandler* owner, std::shared_ptr<CWindowMenuBar> bar)
      : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6), std::move(bar))) {}
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LMenuBar_Ready) && save_enabled) static_cast<LMenuBar*>(in.Origin())->EnableCommand(LStdCmd_Save);
    if (in.Is(LMenuItem_Selected)) {
      for (const LStr& command : static_cast<LMenuItem*>(in.Origin())->Commands()) chosen.push_back(command.ToString());
      return LMessage::Empty();
    }
    if (in.Is(LKeyboard_Down)) ++keys_seen;
    return LFrame::Handle(in);
  }
  bool save_enabled = false;
  std::vector<std::string> chosen;
  int keys_seen = 0;
};

class QtMenus : public ::testing::Test {
 protected:
  QtMenus() {
    layout_support::UseAppResources();
    LWindow::InstallCommandTargetQuery(loop);
  }

  CUIRootHandler root;
  platform::qt::QtEventLoop events;
  CMainLoopBase loop{&root, events};
  LKeyState keys;
};

TEST_F(QtMenus, EachModuleWindowBarShowsTheApplicationMenusAndItsOwn) {
  LMenuBar app(&root, LResKey("APP"), nullptr);
  auto own = std::make_shared<CWindowMenuBar>(&root);
  auto patch = std::make_unique<LMenu>(own.get(), "Patch");
  patch->AddItem(std::make_unique<LMenuItem>(patch.get(), "Clear", "CPatch_Clear"));
  own->AddMenu(std::move(patch));
  own->AddMenu(std::make_unique<LMenu>(own.get(), "Levels"));

  DocumentFrame with_menus(&root, own);
  DocumentFrame plain(&root, nullptr);
  plain.SetBounds({100, 100, 300, 200});
  with_menus.SelectWindow();
  plain.SelectWindow();
  const std::string name = platform::qt::ApplicationMenuName();
  EXPECT_EQ(BarTitles(with_menus), (std::vector<std::string>{name, "File", "Edit", "Patch", "Levels", "Window", "Help"}));
  EXPECT_EQ(BarTitles(plain), (std::vector<std::string>{name, "File", "Edit", "Window", "Help"}));

  // The bar sits above the content, which keeps its size.
  QMenuBar* const bar = WidgetOf(plain)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  const CLRect content = plain.WindowContentRect();
  // Wider when the bar needs more room than the window was given (the
  // application menu carries the test program's long name).
  const int32_t width = std::max(200, bar->sizeHint().width());
  EXPECT_EQ(content, (CLRect{100, 100, 100 + width, 200}));
  EXPECT_EQ(WidgetOf(plain)->geometry().top(), content.top - bar->height());
  EXPECT_EQ(WidgetOf(plain)->height(), content.Height() + bar->height());

  // The frame paints its content below the bar: its top rows are the
  // background, the bar keeps its own look.
  plain.SetBackground(LColorSpec::FromRGB(255, 0, 0));
  QApplication::processEvents();
  const QImage picture = WidgetOf(plain)->grab().toImage();
  ASSERT_EQ(picture.size() / picture.devicePixelRatio(), WidgetOf(plain)->size()) << bar->height();
  EXPECT_EQ(picture.pixelColor(4, bar->height()), QColor(255, 0, 0));
  EXPECT_EQ(picture.pixelColor(4, picture.height() - 1), QColor(255, 0, 0));
  EXPECT_NE(picture.pixelColor(4, bar->height() / 2), QColor(255, 0, 0));
  QApplication::processEvents();
}

TEST_F(QtMenus, AControlSitsAtItsPanesPlaceBelowTheWindowsMenuBar) {
  LMenuBar app(&root, LResKey("APP"), nullptr);
  DocumentFrame window(&root, nullptr);
  window.SetBounds({100, 100, 300, 200});
  window.SelectWindow();
  LStdButton button(&window);
  button.SetFrame({10, 20, 90, 44});
  QApplication::processEvents();
  QMenuBar* const bar = WidgetOf(window)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  const QWidget* container = static_cast<platform::qt::QtNativeControl&>(*button.Native()).Container();
  ASSERT_TRUE(container->isVisible());
  EXPECT_EQ(container->geometry().topLeft(), QPoint(10, 20 + bar->height()));
}

TEST_F(QtMenus, CtrlSChoosesSaveOnlyWhileTheWindowEnablesIt) {
  LMenuBar app(&root, LResKey("APP"), nullptr);
  DocumentFrame document(&root, nullptr);
  document.SelectWindow();
  QApplication::processEvents();
  QWidget* const widget = WidgetOf(document);

  QTest::keyClick(widget, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(document.chosen.empty());
  EXPECT_EQ(document.keys_seen, 1) << "a key no item took reaches the window";

  document.save_enabled = true;
  QTest::keyClick(widget, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(document.chosen, (std::vector<std::string>{LStdCmd_Save}));
  EXPECT_EQ(document.keys_seen, 1) << "the key a menu took never reaches the window";

  // The native item follows the same pass when its menu opens.
  LMenu* const file_menu = app.FindMenu("FILE");
  QMenu* const file = static_cast<platform::qt::QtNativeMenu*>(file_menu->Native())->Menu();
  int32_t save_index = -1;
  file_menu->ForEachItem([&](LMenuItem& item) {
    if (item.HasCommand(LStdCmd_Save)) save_index = item.NativeIndex();
  });
  ASSERT_GE(save_index, 0);
  QAction* const save = file->actions()[save_index];
  document.save_enabled = false;
  emit file->aboutToShow();
  EXPECT_FALSE(save->isEnabled());
  document.save_enabled = true;
  emit file->aboutToShow();
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(save->text().toStdString(), "Save\tCtrl+S");
  save->trigger();
  EXPECT_EQ(document.chosen, (std::vector<std::string>{LStdCmd_Save, LStdCmd_Save}));
  QApplication::processEvents();
}

}  // namespace

}  // namespace window_menu_bar_offscreen_test
