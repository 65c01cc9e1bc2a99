// Folder menus: a menu filled from the entries of a folder, one item per
// entry titled with its name and carrying the given command, in the order
// the folder lists them; hidden entries are left out. Built recursively, a
// folder's item opens a submenu of its entries. The walk is the shared
// folder-tree walk (foundation/files/file_ops.h): a folder reached again
// through a symbolic link, or one past kMaxFolderMenuLevels levels of menus,
// is listed without a submenu. An empty or unreadable folder adds nothing.
// Also the optional file reference that menus of files and documents keep.
// Main thread only.
#pragma once

#include <string_view>

#include "foundation/text/lstr.h"
#include "ui/menus/menu.h"

// Menus nest at most this deep, the menu given counted.
inline constexpr int kMaxFolderMenuLevels = 16;

// Appends the entries of `folder` (a location) to `menu`.
void BuildFolderMenu(LMenu& menu, std::string_view command, const LStr& folder, bool recursive);

// A file location that may be missing.
class COptFileRef {
 public:
  void Clear() noexcept {
    m_valid = false;
    m_location = LStr();
  }
  void Set(const LStr& location) {
    m_location = location;
    m_valid = true;
  }
  bool IsValid() const noexcept { return m_valid; }
  const LStr& Location() const noexcept { return m_location; }

 private:
  bool m_valid = false;
  LStr m_location;
};
