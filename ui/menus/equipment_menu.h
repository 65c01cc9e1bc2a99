// The equipment library menu: the equipment definitions shipped with the
// program (the shared "Equipments" folder) and the user's own (the
// "Addition/Equipments" folder of the user's data folder), merged into one
// tree sorted by name: one item per file or folder, titled by its name (a
// file by the title its titler gives, below) and carrying the given command; a folder's item opens a submenu of its
// entries. A folder of the same name in both places is one submenu.
// A module that changes an equipment file sends "CPlomColorEditWin_ChangeEq"
// up its handler chain; the application then fills its user-equipment menu
// again at the next ready pass.
// Main thread only.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "foundation/files/file_ops.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "ui/menus/menu.h"

QV_EVENT(CPlomColorEditWin_ChangeEq);

// How a file's item is titled: the title for a file name, or empty for the
// file name itself (the equipment library titles a definition by its
// fixture's name).
using LMenuFileTitler = std::function<LStr(std::string_view file_name)>;

// Appends the items of `tree` (and submenus for its folders) to `menu`; a
// file's item takes the titler's title unless an item of the whole tree
// took that title already (`taken`), so that every title names one file.
void AddFolderTreeItems(LMenu& menu, const LFolderNode& tree, std::string_view command,
                        const LMenuFileTitler& titler = {});
// Scans each folder in turn into one tree and appends it to `menu`.
void BuildFolderTreeMenu(LMenu& menu, std::span<const LStr> folders, std::string_view command,
                         const LMenuFileTitler& titler = {});
// The equipment library menu over the shared and the user's folders, its
// files titled by EquipmentTitler.
void BuildEquipmentMenu(LMenu& menu, std::string_view command);
// The titler of the equipment menus: the equipment library registers its
// own at start (until then, file names).
void SetEquipmentTitler(LMenuFileTitler titler);
const LMenuFileTitler& EquipmentTitler();
