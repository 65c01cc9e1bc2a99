// Menus and menu items: the program's own model of its menus, which the
// native menus (platform/controls/native_menu.h) only mirror.
// A menu owns its items; an item carries command ids (plain texts, matched by
// text), a title (current and default), a key and maybe a submenu. Before a
// menu shows, every item is reset, and the handlers on the way to the current
// target enable, retitle and check the commands they serve (menu_bar.h, the
// ready pass); ApplyStates then hands the states to the native menu.
// The first handler to enable an item decides its title.
// Menu resource ('UNMT', a string list): string 0 holds the name and the
// title on two lines; each further string one item on four lines: command id
// (empty for none), title (empty: a separator), key in the stored text form
// of foundation/text/key_texts.h (empty for none), name of a submenu 'UNMT'
// in the same source (empty for none; a submenu the source lacks is left
// out, one it holds without items is kept, for menus filled at run time). Reading stops after the first item
// carrying "LStdCmd_Quit", and the separators just before it are dropped.
// An item carrying "LStdCmd_Quit" is never shown natively: the platform's
// application menu has a Quit item of its own.
// Native positions: the item's native index is the menu's position base plus
// the number of natively shown items before it.
// Item modifiers: 1 Shift, 2 Option, 4 Control, 8 without Command (the
// stored text's flags are 1 Shift, 2 Control, 4 Option, 8 Command).
// A menu forwards every message to its owner (a menu bar or parent menu), or
// to its handler parent when it has none. Every live menu is in a registry,
// through which a native menu is mapped back.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/containers/handle.h"
#include "foundation/containers/link_list.h"
#include "foundation/graphics/image.h"
#include "foundation/res/res_chain.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "platform/controls/native_menu.h"

// The command ids of the standard commands.
#define QV_COMMAND(name) inline constexpr char name[] = #name
QV_COMMAND(LStdCmd_About);
QV_COMMAND(LStdCmd_Open);
QV_COMMAND(LStdCmd_Close);
QV_COMMAND(LStdCmd_Save);
QV_COMMAND(LStdCmd_SaveAs);
QV_COMMAND(LStdCmd_Print);
QV_COMMAND(LStdCmd_Quit);
QV_COMMAND(LStdCmd_Undo);
QV_COMMAND(LStdCmd_Redo);
QV_COMMAND(LStdCmd_Cut);
QV_COMMAND(LStdCmd_Copy);
QV_COMMAND(LStdCmd_Paste);
QV_COMMAND(LStdCmd_Delete);
QV_COMMAND(LStdCmd_Help);
QV_COMMAND(LStdCmd_ViewPref);

// A menu's native insertion, origin the menu, to its parent.
QV_EVENT(LMenu_ItemAdded);
// A menu is being destroyed: origin the menu, to its parent.
QV_EVENT(LMenu_Destructing);
// The ready pass: origin the menu bar, from the target up the chain.
QV_EVENT(LMenuBar_Ready);
// Menus were added to a bar: origin the bar, to its parent.
QV_EVENT(LMenuBar_Added);
// A chosen item: origin the item, to the command target.
QV_EVENT(LMenuItem_Selected);
// Finds the menu and bar a handler lies in: origin the tracer.
QV_EVENT(LMenuTracer_Trace);

inline constexpr uint32_t kMenuItemShift = platform::kMenuKeyFlagShift;
inline constexpr uint32_t kMenuItemOption = platform::kMenuKeyFlagOption;
inline constexpr uint32_t kMenuItemControl = platform::kMenuKeyFlagControl;
inline constexpr uint32_t kMenuItemNoCommand = platform::kMenuKeyFlagNoCommand;

inline constexpr uint32_t kResTypeMenu = FourCC("UNMT");
inline constexpr uint32_t kResTypeMenuBar = FourCC("BNMT");

class LMenu;

class LMenuItem : public LHandler, public SSLink {
 public:
  // An item of `menu` (its handler parent); not yet in the menu's list.
  explicit LMenuItem(LMenu* menu, std::string_view title = {}, std::string_view command = {});
  ~LMenuItem() override;

  // The command list.
  void SetCommand(std::string_view id);
  void AddCommand(std::string_view id);
  bool HasCommand(std::string_view id) const;
  const std::vector<LStr>& Commands() const noexcept { return m_commands; }

  // Sets the current and the default title.
  void SetTitle(std::string_view title);
  const LStr& Title() const noexcept { return m_title; }
  const LStr& DefaultTitle() const noexcept { return m_default_title; }
  bool IsSeparator() const noexcept { return m_title.IsEmpty(); }

  // Reads the stored key text into character and modifiers (both 0 when it
  // does not read); the text is kept in every case. A key from a resource is
  // fixed when its text is not empty.
  void SetKey(std::string_view key_text, bool from_resource = false);
  const LStr& KeyText() const noexcept { return m_key_text; }
  uint32_t KeyCharacter() const noexcept { return m_key_character; }
  uint32_t KeyModifiers() const noexcept { return m_key_modifiers; }
  bool IsKeyFixed() const noexcept { return m_key_fixed; }
  // Whether the item's key is the key of `key_text` (by key when both read,
  // else by text).
  bool KeyMatches(std::string_view key_text) const;

  // A submenu the item does not own, or one it owns (destroyed with it).
  void SetSubmenu(LMenu* menu);
  void SetSubmenu(std::unique_ptr<LMenu> menu);
  LMenu* Submenu() const noexcept { return m_submenu; }
  bool OwnsSubmenu() const noexcept { return m_owned_submenu != nullptr; }
  // Lets go of the submenu; answers it when the item owned it.
  std::unique_ptr<LMenu> TakeSubmenu();

  void SetImage(const LHandle<LImage>& image) { m_image = image; }
  const LHandle<LImage>& Image() const noexcept { return m_image; }

  // Not enabled, not checked, the default title.
  void ResetState();
  void SetEnabled(bool enabled) noexcept { m_enabled = enabled; }
  void SetChecked(bool checked) noexcept { m_checked = checked; }
  // The current title only (the ready pass retitles).
  void SetCurrentTitle(std::string_view title) { m_title = LStr(title); }

  bool IsEnabled() const noexcept { return m_enabled; }
  bool IsChecked() const noexcept { return m_checked; }
  bool IsInserted() const noexcept { return m_inserted; }
  // The item's place in its native menu; -1 when not shown natively.
  int32_t NativeIndex() const noexcept { return m_native_index; }
  LMenu* Menu() const noexcept;

  // The state handed to the native menu.
  platform::MenuItemState NativeState() const;

 private:
  friend class LMenu;

  bool m_inserted = false;
  bool m_enabled = false;
  bool m_checked = false;
  bool m_key_fixed = false;
  uint32_t m_key_character = 0;
  uint32_t m_key_modifiers = 0;
  LStr m_title;
  LStr m_default_title;
  LMenu* m_submenu = nullptr;
  std::unique_ptr<LMenu> m_owned_submenu;
  LHandle<LImage> m_image;
  LStr m_key_text;
  int32_t m_native_index = -1;
  std::vector<LStr> m_commands;
};

class LMenuBar;

class LMenu : public LHandler, public SSLink, private platform::NativeMenuListener {
 public:
  // An empty menu with an empty name.
  LMenu(LHandler* parent, std::string_view title);
  // A menu read from the 'UNMT' resource `resource` of `source` (the default
  // chain when null); a menu no source has is empty, named after the key.
  LMenu(LHandler* parent, const LResKey& resource, LResSource* source);
  // Sends "LMenu_Destructing" to the parent, leaves the bar that lists it,
  // removes all items.
  ~LMenu() override;

  const LStr& Name() const noexcept { return m_name; }
  void SetName(std::string_view name) { m_name = LStr(name); }
  const LStr& Title() const noexcept { return m_title; }
  // The application's menu: its title is "%0" (platform/controls/native_menu.h).
  bool IsApplicationMenu() const noexcept;

  // Where the menu's messages go (a bar or a parent menu); null: its parent.
  LHandler* Owner() const noexcept { return m_owner; }
  void SetOwner(LHandler* owner) noexcept { m_owner = owner; }
  // The bar whose list holds the menu (menu_bar.h keeps it), or null.
  LMenuBar* Bar() const noexcept { return m_bar; }

  uint32_t PositionBase() const noexcept { return m_position_base; }
  void SetPositionBase(uint32_t base) noexcept { m_position_base = base; }
  platform::NativeMenu* Native() const noexcept { return m_native.get(); }

  // Append, or insert at a list position (the front for 0, after the item
  // at position - 1 otherwise, appended past the end). The item is marked
  // inserted and shown natively (except a Quit item), then
  // "LMenu_ItemAdded" goes to the parent. Answers the item.
  LMenuItem* AddItem(std::unique_ptr<LMenuItem> item);
  LMenuItem* InsertItemAt(std::unique_ptr<LMenuItem> item, uint32_t position);
  // Deletes the item (and its submenu when the item owns it) and its
  // native item.
  void RemoveItem(LMenuItem* item);
  void RemoveItemAt(uint32_t position);
  void RemoveAll();

  uint32_t Count() const noexcept { return m_items.Count(); }
  LMenuItem* ItemAt(uint32_t position) const noexcept { return static_cast<LMenuItem*>(m_items.At(position)); }
  const SSLinkList& Items() const noexcept { return m_items; }
  int32_t IndexOf(const LMenuItem* item) const noexcept;
  // The menu (this one or a submenu, searched recursively) that holds the
  // item, and its index there; false when none does.
  bool LocateItem(const LMenuItem* item, LMenu*& menu, int32_t& index) const;
  // Gives the item at `index` a new empty submenu owned by it (and by this
  // menu as owner); answers it, or null without such an item.
  LMenu* CreateSubmenu(uint32_t index);

  // The ready pass (recursive over submenus). EnableCommand acts on every
  // item carrying the command that is not yet enabled: it enables it unless
  // `keep_disabled`, and gives it `title` when not empty. CheckCommand
  // checks every item carrying the command whose current title is `value`
  // (any title when `value` is empty); true when one was checked.
  void EnableCommand(std::string_view command, std::string_view title = {}, bool keep_disabled = false);
  bool CheckCommand(std::string_view command, std::string_view value = {});
  void ResetStates();

  // The first enabled item without a submenu that carries the command (or
  // key): this menu's items first, then the submenus of enabled items.
  LMenuItem* FindEnabledByCommand(std::string_view command) const;
  LMenuItem* FindEnabledByKey(std::string_view key_text) const;
  // Every item, depth first.
  void ForEachItem(const std::function<void(LMenuItem&)>& visit) const;

  // Hands every item's state to the native menu (submenus included).
  void ApplyStates();
  // Hands one item's state to the native menu.
  void SyncItem(LMenuItem& item);
  // The item at a native index of `native` (this menu's own native menu, or
  // that of a submenu of an enabled item); null when none.
  LMenuItem* FindItemForNative(const platform::NativeMenu* native, int32_t index) const;

  // Every live menu, oldest first.
  static const std::vector<LMenu*>& Registry();
  // The live menu whose native menu is `native`, or null.
  static LMenu* FromNative(const platform::NativeMenu* native);

  // Records itself in a tracer that found nothing yet (when the tracer asks
  // for no name or for this menu's), then forwards every message to the
  // owner (or the parent).
  LMessage Handle(const LMessage& in) override;

 private:
  friend class LMenuBar;

  void CreateNative();
  void ReadResource(const LResKey& resource, LResSource* source);
  void InsertNative(LMenuItem& item);
  void RenumberNative();
  void OnMenuItemChosen(int32_t index) override;
  void OnMenuAboutToShow() override;

  uint32_t m_position_base = 0;
  std::unique_ptr<platform::NativeMenu> m_native;
  LStr m_name;
  LStr m_title;
  LHandler* m_owner = nullptr;
  LMenuBar* m_bar = nullptr;
  bool m_from_resource = false;  // read from a resource that exists
  SSLinkList m_items;
};

// Finds the menu (by name, or the first) and the bar a handler lies in.
class LMenuTracer : public LHandler {
 public:
  explicit LMenuTracer(std::string_view name = {}) : LHandler(nullptr), m_name(name) {}

  // Sends "LMenuTracer_Trace" (origin the tracer) to the handler's parent;
  // answers the menu found.
  LMenu* Trace(LHandler* handler);

  const LStr& Name() const noexcept { return m_name; }
  LMenu* FoundMenu() const noexcept { return m_menu; }
  LMenuBar* FoundBar() const noexcept { return m_bar; }
  void SetFoundMenu(LMenu* menu) noexcept { m_menu = menu; }
  void SetFoundBar(LMenuBar* bar) noexcept { m_bar = bar; }

 private:
  LStr m_name;
  LMenu* m_menu = nullptr;
  LMenuBar* m_bar = nullptr;
};
