// Native menus: what the platform shows of the program's own menu model
// (ui/menus/). The program decides every item's title, enabled and checked
// state and key; a native menu only mirrors them, and it never enables an
// item by itself or acts on a key by itself: the program looks key
// equivalents up on its own (window keys first reach WindowListener's
// OnKeyEquivalent) and chooses what each window's menu bar shows.
// An item whose title is empty is a separator. Key flags: kMenuKeyFlagShift,
// kMenuKeyFlagOption and kMenuKeyFlagControl add Shift, Alt and Meta;
// kMenuKeyFlagNoCommand leaves out Ctrl (which stands for Command);
// kMenuKeyFlagNone, or a key character 0, shows no key at all. The key is
// shown as "Ctrl+Shift+K" beside the title.
// The application's menu is created with MenuRole::kApplication: "%0" in its
// title and item titles stands for the application's name, and the platform
// ends it with its own Quit item (after the program's items), which is
// enabled as the program says (SetQuitEnabled) and reports index kQuitIndex.
// Windows: a module window shows a menu bar of its own (CreateMenuBar), whose
// menus the program sets as a whole; one native menu may be shown by many
// bars at once.
// The linked backend defines SystemNativeMenus(): the Qt backend makes QMenu,
// QAction and QMenuBar objects, the headless one keeps the states in memory
// for tests.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/draw_types.h"
#include "platform/drawing/geometry.h"
#include "platform/windows/native_window.h"

namespace platform {

inline constexpr uint32_t kMenuKeyFlagShift = 0x1;
inline constexpr uint32_t kMenuKeyFlagOption = 0x2;
inline constexpr uint32_t kMenuKeyFlagControl = 0x4;
inline constexpr uint32_t kMenuKeyFlagNoCommand = 0x8;
inline constexpr uint32_t kMenuKeyFlagNone = 0x80;

class NativeMenu;

struct MenuItemState {
  std::string title;           // empty: a separator
  bool enabled = false;
  bool checked = false;
  uint32_t key_character = 0;  // upper-case ASCII; 0 for none
  uint32_t key_flags = 0;
  PixelBuffer image;           // read during the call only; empty for none
  NativeMenu* submenu = nullptr;

  bool IsSeparator() const noexcept { return title.empty(); }
};

enum class MenuRole : uint8_t { kNormal, kApplication };

// What a native menu reports to the program's menu.
class NativeMenuListener {
 public:
  // The user chose the item at `index` (one without a submenu), or the
  // application menu's own Quit item (kQuitIndex).
  virtual void OnMenuItemChosen(int32_t index) = 0;
  // The menu is about to open: the program brings the states up to date.
  virtual void OnMenuAboutToShow() = 0;

 protected:
  ~NativeMenuListener() = default;
};

class NativeMenu {
 public:
  static constexpr int32_t kQuitIndex = -1;

  NativeMenu() = default;
  virtual ~NativeMenu() = default;
  NativeMenu(const NativeMenu&) = delete;
  NativeMenu& operator=(const NativeMenu&) = delete;

  // The program's items (the application menu's own Quit item not counted).
  virtual int32_t ItemCount() const = 0;
  // At `index`, or at the end when it lies past it.
  virtual void InsertItem(int32_t index, const MenuItemState& state) = 0;
  virtual void RemoveItem(int32_t index) = 0;
  // Brings the item at `index` to `state`: an item that turns into a
  // separator (or back) is replaced in place.
  virtual void SyncItem(int32_t index, const MenuItemState& state) = 0;
  // The title as shown ("%0" expanded in the application menu).
  virtual std::string Title() const = 0;
  // The application menu's own Quit item; nothing for other menus.
  virtual void SetQuitEnabled(bool enabled) = 0;
};

// The menu bar of one window.
class NativeMenuBar {
 public:
  NativeMenuBar() = default;
  virtual ~NativeMenuBar() = default;
  NativeMenuBar(const NativeMenuBar&) = delete;
  NativeMenuBar& operator=(const NativeMenuBar&) = delete;

  // The menus the bar shows, in order (they must outlive the bar or be set
  // again without them).
  virtual void SetMenus(std::span<NativeMenu* const> menus) = 0;
  // The titles shown, in order.
  virtual std::vector<std::string> Titles() const = 0;
};

// A chosen item of a context menu: the native menu that holds it (the menu
// popped up or one of its submenus) and its index.
struct ChosenMenuItem {
  NativeMenu* menu = nullptr;
  int32_t index = 0;
};

class NativeMenus {
 public:
  NativeMenus() = default;
  virtual ~NativeMenus() = default;
  NativeMenus(const NativeMenus&) = delete;
  NativeMenus& operator=(const NativeMenus&) = delete;

  // A new empty menu reporting to `listener` (which must outlive it).
  virtual std::unique_ptr<NativeMenu> CreateMenu(std::string_view title, MenuRole role,
                                                 NativeMenuListener& listener) = 0;
  // A menu bar shown at the top of `window`'s content; null when the
  // platform shows none there.
  virtual std::unique_ptr<NativeMenuBar> CreateMenuBar(NativeWindow& window) = 0;
  // Pops `menu` up at a global point over `window` (or over no window) and
  // waits until the user chose an item or dismissed the menu (none).
  // Choosing reports nothing to the menu's listener.
  virtual std::optional<ChosenMenuItem> PopupContextMenu(NativeMenu& menu, NativeWindow* window,
                                                        Point where) = 0;
  // Whether a menu is open (the user is tracking it).
  virtual bool IsTracking() const = 0;
  // The window whose menu bar the menu last opened from a bar belongs to
  // (its submenus count as its own); null before any, and once that window's
  // bar is gone. A window's bar may be used while another window is key:
  // the program serves the bar's window, not the key one.
  virtual NativeWindow* MenuBarWindow() const = 0;
};

// "%0" in a title replaced by the application's name.
std::string FormatMenuTitle(std::string_view title, std::string_view app_name);
// The shown form of an item's key: "Meta+Ctrl+Alt+Shift+K" (the modifiers
// present, in Qt's order; "Space" for the space bar); empty without a key.
std::string MenuKeyShownText(uint32_t key_character, uint32_t key_flags);

// The backend's menus (defined by the platform backend linked in).
NativeMenus& SystemNativeMenus();

}  // namespace platform
