#include "ui/menus/window_menu_bar.h"

#include <algorithm>
#include <utility>

#include "ui/windows/window.h"

namespace {

CWindowMenuBar* g_installed_bar = nullptr;
int g_sync_holds = 0;        // live LMenuSyncBatch objects
bool g_sync_due = false;     // a sync was asked for while held

constexpr std::string_view kWindowMenuName = "WINDOW";
constexpr std::string_view kHelpMenuName = "HELP";

bool BelongsToWindow(const LMenu& menu) { return dynamic_cast<const CWindowMenuBar*>(menu.Owner()) != nullptr; }

}  // namespace

CWindowMenuBar::CWindowMenuBar(LHandler* owner, const LResKey& bar_resource, LResSource* source)
    : LMenuBar(owner, bar_resource, source, NotMain{}) {}

CWindowMenuBar::CWindowMenuBar(LHandler* owner) : LMenuBar(owner, NotMain{}) {}

CWindowMenuBar::~CWindowMenuBar() { RemoveMenus(); }

void CWindowMenuBar::InstallMenus() {
  LMenuBar* const main = LMenuBar::Main();
  if (!main || IsInstalled() || Menus().IsEmpty()) return;
  const LMenuSyncBatch batch;
  if (g_installed_bar && g_installed_bar != this) g_installed_bar->RemoveMenus();
  const std::vector<LMenu*> shown = main->MenuList();
  const size_t at = WindowMenuInsertIndex(shown);
  LMenu* const before = at < shown.size() ? shown[at] : nullptr;
  for (LMenu* menu : MenuList()) {
    RemoveMenu(menu);
    menu->SetOwner(this);  // the window's still: its messages come here
    m_installed.push_back(menu);
    main->InsertMenu(menu, before);
  }
  g_installed_bar = this;
}

void CWindowMenuBar::RemoveMenus() {
  if (g_installed_bar == this) g_installed_bar = nullptr;
  if (m_installed.empty()) return;
  const LMenuSyncBatch batch;
  const std::vector<LMenu*> installed = std::exchange(m_installed, {});
  std::vector<LMenu*> rest = MenuList();
  for (LMenu* menu : rest) RemoveMenu(menu);
  for (LMenu* menu : installed) {
    if (menu->Bar()) menu->Bar()->RemoveMenu(menu);
    AddMenu(menu);
  }
  for (LMenu* menu : rest) AddMenu(menu);
}

std::vector<LMenu*> CWindowMenuBar::OwnMenus() const {
  std::vector<LMenu*> menus = m_installed;
  const std::vector<LMenu*> listed = MenuList();
  menus.insert(menus.end(), listed.begin(), listed.end());
  return menus;
}

size_t WindowMenuInsertIndex(const std::vector<LMenu*>& menus) {
  for (std::string_view name : {kWindowMenuName, kHelpMenuName}) {
    const auto found = std::find_if(menus.begin(), menus.end(), [&](const LMenu* menu) { return menu->Name().View() == name; });
    if (found != menus.end()) return static_cast<size_t>(found - menus.begin());
  }
  return menus.size();
}

std::vector<LMenu*> SharedBarMenus() {
  std::vector<LMenu*> menus;
  if (LMenuBar* main = LMenuBar::Main()) {
    for (LMenu* menu : main->MenuList()) {
      if (!BelongsToWindow(*menu)) menus.push_back(menu);
    }
  }
  return menus;
}

std::vector<LMenu*> WindowBarMenus(const CWindowMenuBar* own, const std::vector<LMenu*>& shared) {
  std::vector<LMenu*> menus = shared;
  if (!own) return menus;
  const std::vector<LMenu*> mine = own->OwnMenus();
  const size_t at = WindowMenuInsertIndex(menus);
  menus.insert(menus.begin() + static_cast<std::ptrdiff_t>(at), mine.begin(), mine.end());
  return menus;
}

std::vector<LMenu*> WindowBarMenus(const CWindowMenuBar* own) { return WindowBarMenus(own, SharedBarMenus()); }

void SyncWindowMenuBars() {
  if (g_sync_holds > 0) {
    g_sync_due = true;
    return;
  }
  g_sync_due = false;
  // The menus every bar shares, found once for all windows.
  const std::vector<LMenu*> shared = SharedBarMenus();
  for (LWindow* window = LWindow::Next(nullptr); window; window = LWindow::Next(window)) {
    window->ShowMenus(WindowBarMenus(window->MenuBar(), shared));
  }
}

LMenuSyncBatch::LMenuSyncBatch() noexcept { ++g_sync_holds; }

LMenuSyncBatch::~LMenuSyncBatch() {
  if (--g_sync_holds == 0 && g_sync_due) SyncWindowMenuBars();
}
