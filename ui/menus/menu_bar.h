// Menu bars, the ready pass and the lookups that turn a key or a command into
// a chosen menu item.
// A bar lists menus. The first bar made is the main bar, the application's:
// its menus are what every window's native menu bar shows
// (window_menu_bar.h), and the ready pass and the lookups work on it.
// Destroying the main bar clears it. Menu-bar resource ('BNMT', a string
// list): one 'UNMT' name per string, in menu order.
// The ready pass (RunMenuReadyPass), before a menu opens and before a key
// equivalent is looked up: the main bar resets every item, then
// "LMenuBar_Ready" (origin the bar) goes to the command target and up its
// chain; each handler on the way calls EnableCommand and CheckCommand on the
// bar for what it serves; when the message comes back to the bar, the bar
// hands the states to the native menus and consumes it.
// Lookups (SelectNative, PerformCommand, PerformKey) find an enabled item;
// while a global command target is set (the menu-key registry capturing a
// choice) they send it "LMenuItem_Selected" themselves and answer null.
// Bar messages: "LMenu_ItemAdded" from its menus restarts a 0 ms timer whose
// expiry sends "LMenuBar_Added" (origin the bar) to the bar's parent; when
// that comes back the states are applied. "LMenu_Destructing" removes the
// menu. "LMenuTracer_Trace" records the bar in a tracer that has none.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/containers/link_list.h"
#include "foundation/res/res_chain.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"
#include "ui/menus/menu.h"

class LMenuBar : public LHandler, public SSLink {
 public:
  // An empty bar.
  explicit LMenuBar(LHandler* parent);
  // A bar of the menus the 'BNMT' resource names, each read from `source`
  // (the default chain when null), owned by the bar.
  LMenuBar(LHandler* parent, const LResKey& bar_resource, LResSource* source = nullptr);
  // Removes every menu and deletes those the bar owns.
  ~LMenuBar() override;

  static LMenuBar* Main() noexcept;
  bool IsMain() const noexcept { return Main() == this; }

  // The global command target (see the header comment); null for none.
  static void SetCommandTarget(LHandler* target) noexcept;
  static LHandler* CommandTarget() noexcept;

  // Appends a menu (the bar becomes its owner when it has none); the
  // owning form keeps it until the bar goes.
  void AddMenu(LMenu* menu);
  void AddMenu(std::unique_ptr<LMenu> menu);
  // Inserts a menu before `before` (appends when `before` is null or not in
  // the bar).
  void InsertMenu(LMenu* menu, LMenu* before);
  // Takes the menu out of the bar (an owned menu stays owned); the owner is
  // cleared when it was this bar.
  void RemoveMenu(LMenu* menu);
  const SSLinkList& Menus() const noexcept { return m_menus; }
  std::vector<LMenu*> MenuList() const;
  bool Contains(const LMenu* menu) const noexcept;

  void ResetStates();
  void EnableCommand(std::string_view command, std::string_view title = {}, bool keep_disabled = false);
  bool CheckCommand(std::string_view command, std::string_view value = {});
  void ApplyStates();

  // The menu of that name among the menus and their submenus; null when
  // none.
  LMenu* FindMenu(std::string_view name) const;
  // The menu holding the item and its index there.
  bool LocateItem(const LMenuItem* item, LMenu*& menu, int32_t& index) const;
  void ForEachItem(const std::function<void(LMenuItem&)>& visit) const;

  // The first enabled item without a submenu carrying the command or key.
  LMenuItem* FindEnabledByCommand(std::string_view command) const;
  LMenuItem* FindEnabledByKey(std::string_view key_text) const;

  // The lookups (see the header comment). SelectNative answers only an
  // enabled item without a submenu.
  LMenuItem* SelectNative(const platform::NativeMenu* native, int32_t index);
  LMenuItem* PerformCommand(std::string_view command);
  LMenuItem* PerformKey(std::string_view key_text);

  LMessage Handle(const LMessage& in) override;

 protected:
  // Whether a change of the bar's list changes what windows show: the main
  // bar's does.
  virtual bool ShowsInWindows() const noexcept { return IsMain(); }
  // A bar that never becomes the main bar (a window's own bar).
  struct NotMain {};
  LMenuBar(LHandler* parent, NotMain);
  LMenuBar(LHandler* parent, const LResKey& bar_resource, LResSource* source, NotMain);

 private:
  void ReadBar(const LResKey& bar_resource, LResSource* source);

  LMenuItem* Found(LMenuItem* item);

  SSLinkList m_menus;
  std::vector<std::unique_ptr<LMenu>> m_owned;
  LTimer m_added_timer;
};

// Where menu commands go: the main loop's command target (the focused pane
// of the key window, its frame, or the application), or the main bar when
// there is no main loop; null without either.
LHandler* MenuCommandTarget();
// The ready pass on the main bar, towards `target` (the bar itself when
// null). Nothing without a main bar. `for_submenu`: the pass runs because a
// submenu of a menu that is open is about to open; IsSubmenuReadyPass
// answers true while such a pass runs (the menu-key registry keeps its
// capture through it).
void RunMenuReadyPass(LHandler* target, bool for_submenu = false);
bool IsSubmenuReadyPass() noexcept;
// A key equivalent: the key (its character ignoring modifiers, and the
// platform modifier flags of mouse_state.h) in the stored key text form, the
// ready pass towards the command target, then the main bar's PerformKey; a
// found item is sent "LMenuItem_Selected" to the target. Backspace (8) and
// delete (127) look up "LStdCmd_Delete" instead. True when an item was found
// (or taken by the global command target).
bool PerformMenuKey(uint32_t character, uint32_t modifier_flags);
// Backspace (8) or delete (127): the keys that choose "LStdCmd_Delete",
// whatever the modifiers.
constexpr bool IsMenuDeleteKey(uint32_t character) noexcept { return character == 8 || character == 127; }
