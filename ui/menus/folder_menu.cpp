#include "ui/menus/folder_menu.h"

#include <memory>
#include <vector>

#include "foundation/files/file_ops.h"

namespace {

// Adds each entry to the menu of its folder's level.
class MenuFiller final : public LFolderWalker {
 public:
  MenuFiller(LMenu& menu, std::string_view command, bool recursive)
      : m_command(command), m_recursive(recursive), m_menus{&menu} {}

  Step Entry(const LDirIter& entry, int /*depth*/, bool can_enter) override {
    LMenu& menu = *m_menus.back();
    LMenuItem* item = menu.AddItem(std::make_unique<LMenuItem>(&menu, entry.GetName(), m_command));
    if (!m_recursive || !can_enter) return Step::kNext;
    LMenu* submenu = menu.CreateSubmenu(static_cast<uint32_t>(menu.IndexOf(item)));
    if (!submenu) return Step::kNext;
    m_menus.push_back(submenu);
    return Step::kEnter;
  }

  void Leave(int /*depth*/) override { m_menus.pop_back(); }

 private:
  const std::string_view m_command;
  const bool m_recursive;
  std::vector<LMenu*> m_menus;
};

}  // namespace

void BuildFolderMenu(LMenu& menu, std::string_view command, const LStr& folder, bool recursive) {
  MenuFiller filler(menu, command, recursive);
  WalkFolderTree(folder, filler, kMaxFolderMenuLevels - 1);
}
