// The headless native menus: each menu keeps its items' states in memory and
// each window's bar the menus it was given, so tests can read what a user
// would see. Choosing an item or opening a menu is done by the test (Choose,
// AboutToShow); a context menu answers the choice a test set beforehand.
// The application's name is "App".
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/controls/native_menu.h"

namespace platform::headless {

inline constexpr char kHeadlessAppName[] = "App";

class HeadlessMenu final : public NativeMenu {
 public:
  HeadlessMenu(std::string_view title, MenuRole role, NativeMenuListener& listener);

  int32_t ItemCount() const override { return static_cast<int32_t>(m_items.size()); }
  void InsertItem(int32_t index, const MenuItemState& state) override;
  void RemoveItem(int32_t index) override;
  void SyncItem(int32_t index, const MenuItemState& state) override;
  std::string Title() const override { return m_title; }
  void SetQuitEnabled(bool enabled) override { m_quit_enabled = enabled; }

  // The items as last set (images left out: `image` is always empty).
  const std::vector<MenuItemState>& Items() const noexcept { return m_items; }
  // How many times an item was replaced in place (separator to text or back).
  int32_t Replacements() const noexcept { return m_replacements; }
  MenuRole Role() const noexcept { return m_role; }
  bool IsQuitEnabled() const noexcept { return m_quit_enabled; }

  // What the user does.
  void Choose(int32_t index) { m_listener.OnMenuItemChosen(index); }
  void AboutToShow() { m_listener.OnMenuAboutToShow(); }

 private:
  std::string m_title;
  MenuRole m_role;
  NativeMenuListener& m_listener;
  std::vector<MenuItemState> m_items;
  int32_t m_replacements = 0;
  bool m_quit_enabled = false;
};

class HeadlessMenuBar final : public NativeMenuBar {
 public:
  explicit HeadlessMenuBar(NativeWindow& window) : m_window(window) {}
  ~HeadlessMenuBar() override;
  // The user opens a menu of this bar (then chooses or not through the
  // menu's own Choose).
  void Open(HeadlessMenu& menu);
  void SetMenus(std::span<NativeMenu* const> menus) override {
    m_menus.assign(menus.begin(), menus.end());
    ++m_set_count;
  }
  std::vector<std::string> Titles() const override;
  const std::vector<NativeMenu*>& Menus() const noexcept { return m_menus; }
  // How many times the menus were set.
  int SetCount() const noexcept { return m_set_count; }

 private:
  NativeWindow& m_window;
  std::vector<NativeMenu*> m_menus;
  int m_set_count = 0;
};

class HeadlessNativeMenus final : public NativeMenus {
 public:
  std::unique_ptr<NativeMenu> CreateMenu(std::string_view title, MenuRole role,
                                         NativeMenuListener& listener) override;
  std::unique_ptr<NativeMenuBar> CreateMenuBar(NativeWindow& window) override;
  std::optional<ChosenMenuItem> PopupContextMenu(NativeMenu& menu, NativeWindow* window, Point where) override;
  bool IsTracking() const override { return m_tracking; }
  NativeWindow* MenuBarWindow() const override { return m_bar_window; }
  void SetMenuBarWindow(NativeWindow* window) noexcept { m_bar_window = window; }
  void SetTracking(bool tracking) noexcept { m_tracking = tracking; }

  // The answer of the next context menu (none: dismissed); used once.
  void SetNextPopupChoice(std::optional<ChosenMenuItem> choice) { m_next_choice = choice; }
  // The menu last popped up, or null.
  NativeMenu* LastPopup() const noexcept { return m_last_popup; }
  // Where it popped up (global).
  Point LastPopupPoint() const noexcept { return m_last_point; }
  void Reset();

 private:
  std::optional<ChosenMenuItem> m_next_choice;
  NativeMenu* m_last_popup = nullptr;
  Point m_last_point;
  bool m_tracking = false;
  NativeWindow* m_bar_window = nullptr;
};

// The instance SystemNativeMenus() answers with in headless builds.
HeadlessNativeMenus& SystemHeadlessNativeMenus();

}  // namespace platform::headless
