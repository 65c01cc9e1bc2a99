#include "ui/menus/equipment_menu.h"

#include <memory>

#include "foundation/files/xdg_folders.h"

void AddFolderTreeItems(LMenu& menu, const LFolderNode& tree, std::string_view command) {
  for (const auto& node : tree.children) {
    LMenuItem* item = menu.AddItem(std::make_unique<LMenuItem>(&menu, node->name.View(), command));
    if (!node->IsFolder()) continue;
    if (LMenu* submenu = menu.CreateSubmenu(static_cast<uint32_t>(menu.IndexOf(item)))) {
      AddFolderTreeItems(*submenu, *node, command);
    }
  }
}

void BuildFolderTreeMenu(LMenu& menu, std::span<const LStr> folders, std::string_view command) {
  LFolderNode tree;
  for (const LStr& folder : folders) {
    if (!folder.IsEmpty()) ScanFolderTree(folder, tree);
  }
  AddFolderTreeItems(menu, tree, command);
}

void BuildEquipmentMenu(LMenu& menu, std::string_view command) {
  const LStr folders[] = {GetSharedSupportPath("Equipments"), GetAdditionEquipmentsFolder()};
  BuildFolderTreeMenu(menu, folders, command);
}
