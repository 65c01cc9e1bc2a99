// Menus over the Qt backend: a submenu replaced under an item leaves the
// item's QAction on the new QMenu, and removing items removes their actions.
#include "ui/menus/menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "platform/qt/native_menu_qt.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace menu_offscreen_test {

namespace {

QMenu* QMenuOf(const LMenu& menu) { return static_cast<platform::qt::QtNativeMenu*>(menu.Native())->Menu(); }

TEST(QtMenu, AReplacedSubmenuIsTheOneItsActionOpens) {
  LMenu menu(nullptr, "View");
  menu.AddItem(std::make_unique<LMenuItem>(&menu, "Zoom"));
  LMenu* const first = menu.CreateSubmenu(0);
  first->AddItem(std::make_unique<LMenuItem>(first, "In"));
  EXPECT_EQ(QMenuOf(menu)->actions()[0]->menu<QMenu*>(), QMenuOf(*first));

  LMenu* const second = menu.CreateSubmenu(0);
  EXPECT_EQ(QMenuOf(menu)->actions()[0]->menu<QMenu*>(), QMenuOf(*second));
  EXPECT_EQ(QMenuOf(menu)->actions()[0]->text().toStdString(), "Zoom");

  menu.RemoveAll();
  EXPECT_TRUE(QMenuOf(menu)->actions().isEmpty());
}

}  // namespace

}  // namespace menu_offscreen_test
