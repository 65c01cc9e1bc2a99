// The equipment library menu: two equipment folders merged into one sorted
// menu, folders as submenus.
#include "ui/menus/equipment_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/files/xdg_folders.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace equipment_menu_test {

namespace {

// Writes one line per item, with two spaces for each level, the title and the first command in
// brackets. A submenu follows its own item directly, so one string comparison checks order,
// nesting and commands together.
std::string Outline(const LMenu& menu, int depth = 0) {
  std::string out;
  for (uint32_t index = 0; index < menu.Count(); ++index) {
    const LMenuItem& item = *menu.ItemAt(index);
    out += std::string(2 * depth, ' ') + item.Title().ToString() + " [" +
           (item.Commands().empty() ? std::string() : item.Commands().front().ToString()) + "]\n";
    if (item.Submenu()) out += Outline(*item.Submenu(), depth + 1);
  }
  return out;
}

TEST(EquipmentMenu, TwoFoldersMergeIntoOneSortedMenuWithFoldersAsSubmenus) {
  file_test::TempTree shared;
  shared.WriteFile("Moving heads/Spot 575.qvdef", "");
  shared.WriteFile("Par.qvdef", "");
  file_test::TempTree user;
  user.WriteFile("Moving heads/Beam 7R.qvdef", "");
  // The hidden folder must not show up in the menu, and neither may the empty path in the list
  // below add anything.
  user.WriteFile(".cache/x", "");

  LMenu menu(nullptr, "Add equipment");
  const LStr folders[] = {shared.Location(), user.Location(), LStr()};
  BuildFolderTreeMenu(menu, folders, "CAppCmd_AddEqp");
  // Both trees have a "Moving heads" folder, which becomes a single submenu holding the files of
  // both, sorted together.
  EXPECT_EQ(Outline(menu),
            "Moving heads [CAppCmd_AddEqp]\n"
            "  Beam 7R.qvdef [CAppCmd_AddEqp]\n"
            "  Spot 575.qvdef [CAppCmd_AddEqp]\n"
            "Par.qvdef [CAppCmd_AddEqp]\n");
}

TEST(EquipmentMenu, FilesTakeTheirTitlersTitleUnlessAnotherItemHasItOrThereIsNone) {
  file_test::TempTree shared;
  shared.WriteFile("Moving heads/spot-575.qvdef", "");
  shared.WriteFile("par.qvdef", "");
  shared.WriteFile("par-copy.qvdef", "");
  shared.WriteFile("odd.qvdef", "");
  LMenu menu(nullptr, "Add equipment");
  const LStr folders[] = {shared.Location()};
  // The function gets the bare file name without its folder, and an empty result means that the
  // file name serves as title.
  BuildFolderTreeMenu(menu, folders, "CAppCmd_AddEqp", [](std::string_view file_name) {
    if (file_name == "spot-575.qvdef") return LStr("Spot 575");
    if (file_name.starts_with("par")) return LStr("Par 64");
    return LStr();  // no fixture name
  });
  // Letter case does not decide the order, since "odd" comes before "Par 64". Of the two files
  // titled "Par 64", par-copy.qvdef gets the title and par.qvdef keeps its name.
  EXPECT_EQ(Outline(menu),
            "Moving heads [CAppCmd_AddEqp]\n"
            "  Spot 575 [CAppCmd_AddEqp]\n"
            "odd.qvdef [CAppCmd_AddEqp]\n"
            "Par 64 [CAppCmd_AddEqp]\n"
            "par.qvdef [CAppCmd_AddEqp]\n")
      << "the second file of a fixture keeps its file name, so that each item names one file";
}

TEST(EquipmentMenu, TheLibraryMenuListsTheSharedAndTheUsersEquipment) {
  file_test::TempTree data;
  data.WriteFile("quorvane/Addition/Equipments/Mine/My fixture.qvdef", "");
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. Afterwards, old just tells
  // whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", data.Root().c_str(), 1);
  LMenu menu(nullptr, "Add equipment");
  BuildEquipmentMenu(menu, "CAppCmd_AddEqp");
  if (old) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    // A variable that was not set is removed again, since an empty value is not the same as none.
    unsetenv("XDG_DATA_HOME");
  }
  const std::string outline = Outline(menu);
  EXPECT_NE(outline.find("Mine [CAppCmd_AddEqp]\n  My fixture.qvdef"), std::string::npos) << outline;
  // This file is not in the temporary tree, so finding it shows that the shared folder is merged
  // in too.
  EXPECT_NE(outline.find("sample-rgb-par.qvdef"), std::string::npos) << "the shipped samples: " << outline;
}

}  // namespace

}  // namespace equipment_menu_test
