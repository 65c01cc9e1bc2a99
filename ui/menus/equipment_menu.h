// The equipment library menu: the equipment definitions shipped with the
// program (the shared "Equipments" folder) and the user's own (the
// "Addition/Equipments" folder of the user's data folder), merged into one
// tree sorted by name: one item per file or folder, titled by its name and
// carrying the given command; a folder's item opens a submenu of its
// entries. A folder of the same name in both places is one submenu.
// A module that changes an equipment file sends "CPlomColorEditWin_ChangeEq"
// up its handler chain; the application then fills its user-equipment menu
// again at the next ready pass.
// Main thread only.
#pragma once

#include <span>
#include <string_view>

#include "foundation/files/file_ops.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "ui/menus/menu.h"

QV_EVENT(CPlomColorEditWin_ChangeEq);

// Appends the items of `tree` (and submenus for its folders) to `menu`.
void AddFolderTreeItems(LMenu& menu, const LFolderNode& tree, std::string_view command);
// Scans each folder in turn into one tree and appends it to `menu`.
void BuildFolderTreeMenu(LMenu& menu, std::span<const LStr> folders, std::string_view command);
// The equipment library menu over the shared and the user's folders.
void BuildEquipmentMenu(LMenu& menu, std::string_view command);
