// The menu-key registry: shortcuts the user gives to menu items, kept in a
// parameter table saved in the preferences under "menukey", applied to every
// menu bar as its menus appear.
// Table: one column; each row's cell holds "cmd" (the item's first command),
// "text" (the item's default title) and "key" (the key in menu-key text form,
// foundation/text/key_texts.h; empty: no key). Later rows are newer.
// Clean (last row to first): a row without "cmd" goes; an earlier row with the
// same command and title is a stale duplicate and goes; an earlier row with
// the same command and another title makes the row shared; a row without a
// key goes unless it is shared.
// Apply to a bar: every item without a fixed key and without a submenu takes
// the row whose command is its first command, the one whose title matches
// its title (exact) or else the last. Rows that claim the same key: the newer
// row keeps it and the older row's key is cleared (in the record too); two
// items served by one row keep the key only where they match exactly. Keys
// written in a menu resource are fixed: they are never overridden and no
// row may take them.
// Assign mode: BeginAssign arms; the next ready pass enables every item and
// starts capturing; a choice then runs Assign (the key asker, normally the
// menu-key dialog), the ready pass after that ends the mode, except one for
// a submenu opening inside the open menu, which enables every item again.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/prefs/pref_node.h"
#include "foundation/records/rec.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"

class LMenuBar;
class LMenuItem;

// The key the menu-key dialog takes from a key press (character and the
// kModifier... flags of mouse_state.h): true, with the stored text form and
// the display form, when the upper-cased character is printable ASCII
// (0x20..0x7E); false, both texts untouched, for Return, Escape and the
// other keys, which the dialog handles itself (OK and Cancel).
bool MenuKeyForDialog(uint32_t character, uint32_t modifier_flags, LStr& key_text, LStr& display);

class CMenuKeyReg {
 public:
  // Messages shown to the user (the registry's string list).
  enum Message : uint32_t { kItemKeyFixed = 0, kKeyTakenByFixed = 1 };
  // Asks for the new key of `item` in text form; false when cancelled.
  using KeyAsker = std::function<bool(LMenuItem& item, LStr& key_text)>;
  using MessageShower = std::function<void(uint32_t message)>;

  // `owner` becomes the global command target in assign mode.
  explicit CMenuKeyReg(LHandler* owner);

  void SetKeyAsker(KeyAsker asker) { m_asker = std::move(asker); }
  void SetMessageShower(MessageShower shower) { m_shower = std::move(shower); }

  // Reads the table from the child "menukey" of `prefs`, cleans it and
  // applies it to the main bar.
  void Load(LPrefNode& prefs);
  // Writes the table under the child "menukey" of `prefs`.
  void Save(LPrefNode& prefs) const;

  void BeginAssign();
  bool IsArmed() const noexcept { return m_armed; }
  bool IsCapturing() const noexcept { return m_capturing; }
  // Called by the owner for every message; true when it consumed it.
  bool HandleMenuMsg(const LMessage& message);

  void Clean();
  void ApplyTo(LMenuBar& bar);
  void Assign(LMenuItem& item);
  // Appends a row (the table gets its column first when it has none).
  void AddRow(std::string_view command, std::string_view text, std::string_view key);

  uint32_t RowCount() const;
  LStr Cell(uint32_t row, std::string_view key) const;
  LRec* Table() const noexcept { return m_table.get(); }

 private:
  void ShowMessage(uint32_t message) const;
  void SetRowKey(uint32_t row, std::string_view key);

  LHandler* m_owner;
  LRecPtr m_table;
  KeyAsker m_asker;
  MessageShower m_shower;
  bool m_armed = false;
  bool m_capturing = false;
};
