// The Qt native menus: a QMenu per program menu, a QAction per item, a
// QMenuBar per module window (placed above the window's content, which it
// pushes down by its height; there is no QMenuBar, and no room taken, while
// it shows no menu; given the menus it shows already, it is left alone). Items show their key as text beside the title ("Save\tCtrl+S"):
// no QAction shortcut is ever set, so keys reach the program's own lookup.
// "&" in titles is shown as it stands. The application menu's titles read
// "%0" as QGuiApplication::applicationDisplayName() ("App" when empty).
// Context menus run QMenu::exec, a nested loop (platform/system/
// nested_loop.h); while one is up, no item choice or opening is reported to
// the menus' listeners. A menu that opens from a bar (the bar's
// active action is the menu's) notes the bar's window before its listener
// hears of the opening (MenuBarWindow).
// Main thread only.
#pragma once

#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls/native_menu.h"

class QAction;
class QMenu;
class QMenuBar;

namespace platform::qt {

class QtWindow;

// The key sequence an item's key shows (empty without a key).
QKeySequence KeySequenceFor(uint32_t key_character, uint32_t key_flags);
// The application's name as the application menu shows it.
std::string ApplicationMenuName();

class QtNativeMenu final : public NativeMenu {
 public:
  QtNativeMenu(std::string_view title, MenuRole role, NativeMenuListener& listener);
  ~QtNativeMenu() override;

  int32_t ItemCount() const override;
  void InsertItem(int32_t index, const MenuItemState& state) override;
  void RemoveItem(int32_t index) override;
  void SyncItem(int32_t index, const MenuItemState& state) override;
  std::string Title() const override;
  void SetQuitEnabled(bool enabled) override;

  QMenu* Menu() const noexcept { return m_menu.get(); }
  // The native menu a QMenu made here belongs to, or null.
  static QtNativeMenu* FromQMenu(const QMenu* menu);

 private:
  QAction* MakeAction(const MenuItemState& state);
  void Apply(QAction& action, const MenuItemState& state);
  QString Text(const std::string& title) const;

  MenuRole m_role;
  NativeMenuListener& m_listener;
  std::unique_ptr<QMenu> m_menu;
  QAction* m_quit_separator = nullptr;  // the application menu's own items
  QAction* m_quit = nullptr;
};

class QtNativeMenuBar final : public NativeMenuBar {
 public:
  explicit QtNativeMenuBar(QtWindow& window);
  ~QtNativeMenuBar() override;

  void SetMenus(std::span<NativeMenu* const> menus) override;
  std::vector<std::string> Titles() const override;
  QMenuBar* Bar() const noexcept { return m_bar.data(); }
  QtWindow& Window() const noexcept { return m_window; }

 private:
  QtWindow& m_window;
  QPointer<QMenuBar> m_bar;
};

class QtNativeMenus final : public NativeMenus {
 public:
  std::unique_ptr<NativeMenu> CreateMenu(std::string_view title, MenuRole role,
                                         NativeMenuListener& listener) override;
  std::unique_ptr<NativeMenuBar> CreateMenuBar(NativeWindow& window) override;
  std::optional<ChosenMenuItem> PopupContextMenu(NativeMenu& menu, NativeWindow* window, Point where) override;
  bool IsTracking() const override;
  NativeWindow* MenuBarWindow() const override;
};

}  // namespace platform::qt
