// Helpers shared by the Console window's tests.
#pragma once

#include <string_view>

#include "console/persist/console_prefs.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_win.h"
#include "tests/support/layout_support.h"
#include "ui/menus/menu.h"

namespace console_win_test {

// What every Console window test starts from: the application's resources
// and the console's schemas, no saved place, and none of the last times or
// choices an earlier test left in the process.
inline void StartFresh() {
  layout_support::UseAppResources();
  RegisterSceneSchemas();
  RegisterConsoleStateSchemas();
  CConsoleWin::SavedPlace() = {};
  CConsoleWin::LastUsed() = {};
  ConsoleLastSettings() = {};
}

// The item carrying `command` in `menu` or any of its submenus.
inline LMenuItem* FindItem(LMenu& menu, std::string_view command) {
  for (uint32_t k = 0; k < menu.Items().Count(); ++k) {
    LMenuItem* item = menu.ItemAt(k);
    if (item->HasCommand(command)) return item;
    if (item->Submenu()) {
      if (LMenuItem* found = FindItem(*item->Submenu(), command)) return found;
    }
  }
  return nullptr;
}

}  // namespace console_win_test
