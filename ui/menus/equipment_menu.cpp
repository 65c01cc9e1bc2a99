#include "ui/menus/equipment_menu.h"

#include <memory>
#include <set>
#include <string>

#include "foundation/files/xdg_folders.h"

namespace {

void AddTreeItems(LMenu& menu, const LFolderNode& tree, std::string_view command, const LMenuFileTitler& titler,
                  std::set<std::string>& taken) {
  for (const auto& node : tree.children) {
    LStr title = node->name;
    if (!node->IsFolder() && titler) {
      const LStr own = titler(node->name.View());
      if (!own.IsEmpty() && taken.insert(std::string(own.View())).second) title = own;
    }
    LMenuItem* item = menu.AddItem(std::make_unique<LMenuItem>(&menu, title.View(), command));
    if (!node->IsFolder()) continue;
    if (LMenu* submenu = menu.CreateSubmenu(static_cast<uint32_t>(menu.IndexOf(item)))) {
      AddTreeItems(*submenu, *node, command, titler, taken);
    }
  }
}

}  // namespace

void AddFolderTreeItems(LMenu& menu, const LFolderNode& tree, std::string_view command, const LMenuFileTitler& titler) {
  std::set<std::string> taken;
  AddTreeItems(menu, tree, command, titler, taken);
}

void BuildFolderTreeMenu(LMenu& menu, std::span<const LStr> folders, std::string_view command,
                         const LMenuFileTitler& titler) {
  LFolderNode tree;
  for (const LStr& folder : folders) {
    if (!folder.IsEmpty()) ScanFolderTree(folder, tree);
  }
  AddFolderTreeItems(menu, tree, command, titler);
}

void BuildEquipmentMenu(LMenu& menu, std::string_view command) {
  const LStr folders[] = {GetSharedSupportPath("Equipments"), GetAdditionEquipmentsFolder()};
  BuildFolderTreeMenu(menu, folders, command, EquipmentTitler());
}

namespace {

LMenuFileTitler& RegisteredTitler() {
  static LMenuFileTitler titler;
  return titler;
}

}  // namespace

void SetEquipmentTitler(LMenuFileTitler titler) { RegisteredTitler() = std::move(titler); }

const LMenuFileTitler& EquipmentTitler() { return RegisteredTitler(); }
