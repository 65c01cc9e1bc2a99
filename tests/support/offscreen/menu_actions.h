// The application bar's menus as the Qt backend shows them: a test finds an
// item's action by its title and triggers it as a click on it would.
#pragma once

#include <QAction>
#include <QMenu>
#include <string_view>

#include "platform/qt/native_menu_qt.h"
#include "ui/menus/menu_bar.h"

namespace offscreen_test {

// The action of the item titled `title` in the application bar's menu
// `menu`, after the menu's ready pass (as when it opens); null when there
// is none.
inline QAction* MenuAction(std::string_view menu, std::string_view title) {
  LMenuBar* bar = LMenuBar::Main();
  if (!bar || !bar->FindMenu(menu)) return nullptr;
  QMenu* native = static_cast<platform::qt::QtNativeMenu*>(bar->FindMenu(menu)->Native())->Menu();
  emit native->aboutToShow();
  for (QAction* action : native->actions()) {
    if (action->text().section('\t', 0, 0).toStdString() == title) return action;
  }
  return nullptr;
}

}  // namespace offscreen_test
