// The Monitor module's window: shows the DMX levels that pass through its
// place in a flow (the Monitor driver, engine/drivers/pass_drivers.h).
// For now the window is the module window base alone: its title, its place
// on screen ("wpos" and the 'DMUI' chunk) and the kind's saved rectangle; the
// level panes come later.
// Main thread only.
#pragma once

#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/threads/async.h"

class CMonitorWin : public CModuleWin {
 public:
  // Where a new Monitor window opens while the kind has no saved place.
  static constexpr CLRect kDefaultPlace{60, 80, 60 + 520, 80 + 360};

  CMonitorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CMonDriver* driver);

  // The factory's maker of kind 1: a Monitor driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);
  // The place every Monitor window last had (the kind's "lastplace").
  static CLRect& SavedPlace() noexcept;

  CMonDriver* Driver() const noexcept { return m_driver; }

 private:
  LAsyncHost* const m_host;
  CMonDriver* const m_driver;  // owned by the module manager's entry
};
