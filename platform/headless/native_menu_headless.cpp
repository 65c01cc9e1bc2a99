#include "platform/headless/native_menu_headless.h"

#include <algorithm>
#include <utility>

namespace platform::headless {

namespace {

size_t ClampedIndex(int32_t index, size_t size) {
  return index < 0 ? size : std::min(static_cast<size_t>(index), size);
}

MenuItemState Stored(const MenuItemState& state) {
  MenuItemState stored = state;
  stored.image = {};
  return stored;
}

}  // namespace

HeadlessMenu::HeadlessMenu(std::string_view title, MenuRole role, NativeMenuListener& listener)
    : m_title(role == MenuRole::kApplication ? FormatMenuTitle(title, kHeadlessAppName) : std::string(title)),
      m_role(role),
      m_listener(listener) {}

void HeadlessMenu::InsertItem(int32_t index, const MenuItemState& state) {
  MenuItemState stored = Stored(state);
  if (m_role == MenuRole::kApplication) stored.title = FormatMenuTitle(stored.title, kHeadlessAppName);
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(ClampedIndex(index, m_items.size())), stored);
}

void HeadlessMenu::RemoveItem(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return;
  m_items.erase(m_items.begin() + index);
}

void HeadlessMenu::SyncItem(int32_t index, const MenuItemState& state) {
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return;
  MenuItemState& item = m_items[static_cast<size_t>(index)];
  if (item.IsSeparator() != state.IsSeparator()) ++m_replacements;
  item = Stored(state);
  if (m_role == MenuRole::kApplication) item.title = FormatMenuTitle(item.title, kHeadlessAppName);
}

HeadlessMenuBar::~HeadlessMenuBar() {
  HeadlessNativeMenus& menus = SystemHeadlessNativeMenus();
  if (menus.MenuBarWindow() == &m_window) menus.SetMenuBarWindow(nullptr);
}

void HeadlessMenuBar::Open(HeadlessMenu& menu) {
  SystemHeadlessNativeMenus().SetMenuBarWindow(&m_window);
  menu.AboutToShow();
}

std::vector<std::string> HeadlessMenuBar::Titles() const {
  std::vector<std::string> titles;
  for (const NativeMenu* menu : m_menus) titles.push_back(menu->Title());
  return titles;
}

std::unique_ptr<NativeMenu> HeadlessNativeMenus::CreateMenu(std::string_view title, MenuRole role,
                                                            NativeMenuListener& listener) {
  return std::make_unique<HeadlessMenu>(title, role, listener);
}

std::unique_ptr<NativeMenuBar> HeadlessNativeMenus::CreateMenuBar(NativeWindow& window) {
  return std::make_unique<HeadlessMenuBar>(window);
}

std::optional<ChosenMenuItem> HeadlessNativeMenus::PopupContextMenu(NativeMenu& menu, NativeWindow*, Point where) {
  m_last_popup = &menu;
  m_last_point = where;
  return std::exchange(m_next_choice, std::nullopt);
}

void HeadlessNativeMenus::Reset() {
  m_next_choice.reset();
  m_last_popup = nullptr;
  m_last_point = {};
  m_tracking = false;
  m_bar_window = nullptr;
}

HeadlessNativeMenus& SystemHeadlessNativeMenus() {
  static HeadlessNativeMenus menus;
  return menus;
}

}  // namespace platform::headless

namespace platform {
NativeMenus& SystemNativeMenus() { return headless::SystemHeadlessNativeMenus(); }
}  // namespace platform
