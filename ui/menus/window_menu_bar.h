// A module window's own menus, and what each window's native menu bar shows.
// A CWindowMenuBar holds the menus of one window (read from a 'BNMT'
// resource; it never becomes the main bar). Its menus are installed in the
// main bar when its window becomes active, or receives a key, or the user
// opens a menu of its bar while another window is active (LWindow's
// InputScope), so that the ready pass and the key lookups see them:
// InstallMenus takes them off the window's list, in order, and inserts them
// before the main bar's menu named "WINDOW", else "HELP", else at the end;
// RemoveMenus puts them back. Only one window's menus are installed at a
// time: installing takes another window's out first.
// Native bars: every module window shows a bar of its own, made of the main
// bar's menus that belong to no window, with that window's own menus
// inserted by the same rule; a window without menus of its own shows the
// application's menus alone. The bars follow every change of the main bar's
// list; moving one window's menus in or out (an activation) syncs each bar
// once, not once per menu.
// Main thread only.
#pragma once

#include <vector>

#include "ui/menus/menu_bar.h"

class CWindowMenuBar : public LMenuBar {
 public:
  CWindowMenuBar(LHandler* owner, const LResKey& bar_resource, LResSource* source = nullptr);
  // An empty bar, for menus added in code.
  explicit CWindowMenuBar(LHandler* owner);
  // Removes its menus from the main bar first.
  ~CWindowMenuBar() override;

  void InstallMenus();
  void RemoveMenus();
  bool IsInstalled() const noexcept { return !m_installed.empty(); }
  // The window's menus, installed or not, in order.
  std::vector<LMenu*> OwnMenus() const;

 protected:
  bool ShowsInWindows() const noexcept override { return true; }

 private:
  std::vector<LMenu*> m_installed;
};

// The menus a window's native bar shows (see the header comment); the
// window's own bar may be null.
std::vector<LMenu*> WindowBarMenus(const CWindowMenuBar* own);
// The same, given the main bar's menus that belong to no window.
std::vector<LMenu*> WindowBarMenus(const CWindowMenuBar* own, const std::vector<LMenu*>& shared);
// The main bar's menus that belong to no window, in order.
std::vector<LMenu*> SharedBarMenus();
// Where a window's menus go in `menus`: before "WINDOW", else "HELP", else
// the end.
size_t WindowMenuInsertIndex(const std::vector<LMenu*>& menus);
// Brings every window's native menu bar up to date (later, while a batch
// holds the syncs).
void SyncWindowMenuBars();

// While one lives, SyncWindowMenuBars only notes that the bars are due; the
// last one to go syncs them once if any were.
class LMenuSyncBatch {
 public:
  LMenuSyncBatch() noexcept;
  ~LMenuSyncBatch();
  LMenuSyncBatch(const LMenuSyncBatch&) = delete;
  LMenuSyncBatch& operator=(const LMenuSyncBatch&) = delete;
};
