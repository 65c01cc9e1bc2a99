// Folder menus over a temporary folder tree: hidden entries left out,
// submenus only when recursive, a symbolic link loop and a very deep tree
// ended by the shared folder walk.
#include "ui/menus/folder_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace folder_menu_test {

namespace {

namespace fs = std::filesystem;
using file_test::TempTree;

constexpr char kOpen[] = "CFolderMenu_Open";

std::set<std::string> Titles(const LMenu& menu) {
  std::set<std::string> titles;
  for (uint32_t index = 0; index < menu.Count(); ++index) titles.insert(std::string(menu.ItemAt(index)->Title().View()));
  return titles;
}

LMenuItem* Find(const LMenu& menu, std::string_view title) {
  for (uint32_t index = 0; index < menu.Count(); ++index) {
    if (menu.ItemAt(index)->Title().View() == title) return menu.ItemAt(index);
  }
  return nullptr;
}

struct Tree : TempTree {
  Tree() {
    WriteFile(".hidden", "");
    WriteFile("Cues.txt", "");
    WriteFile("Scenes/Intro.txt", "");
    WriteFile("Scenes/.cache/x", "");
    fs::create_directory_symlink(Root(), Path("Scenes/loop"));  // back to the top
  }
};

TEST(FolderMenu, ListsVisibleEntriesWithSubmenusForFoldersAndEndsALinkLoop) {
  Tree tree;
  LMenu menu(nullptr, "Shows");
  BuildFolderMenu(menu, kOpen, tree.Location(), true);
  EXPECT_EQ(Titles(menu), (std::set<std::string>{"Cues.txt", "Scenes"}));
  EXPECT_TRUE(Find(menu, "Cues.txt")->HasCommand(kOpen));
  EXPECT_EQ(Find(menu, "Cues.txt")->Submenu(), nullptr);
  LMenu* scenes = Find(menu, "Scenes")->Submenu();
  ASSERT_NE(scenes, nullptr);
  EXPECT_EQ(Titles(*scenes), (std::set<std::string>{"Intro.txt", "loop"}));
  // The link leads back to a folder already listed: no submenu.
  EXPECT_EQ(Find(*scenes, "loop")->Submenu(), nullptr);
}

TEST(FolderMenu, WithoutRecursionFoldersAreItemsOnly) {
  Tree tree;
  LMenu menu(nullptr, "Shows");
  BuildFolderMenu(menu, kOpen, tree.Location(), false);
  EXPECT_EQ(Titles(menu), (std::set<std::string>{"Cues.txt", "Scenes"}));
  EXPECT_EQ(Find(menu, "Scenes")->Submenu(), nullptr);
}

TEST(FolderMenu, VeryDeepTreesStopNestingAtTheLimit) {
  TempTree tree;
  std::string path = "d";
  for (int level = 1; level < 40; ++level) path += "/d";
  tree.WriteFile(path + "/file", "");
  LMenu menu(nullptr, "Deep");
  BuildFolderMenu(menu, kOpen, tree.Location(), true);
  int levels = 1;
  const LMenu* current = &menu;
  while (current->Count() == 1 && current->ItemAt(0)->Submenu()) {
    current = current->ItemAt(0)->Submenu();
    ++levels;
  }
  EXPECT_EQ(levels, kMaxFolderMenuLevels);
  EXPECT_EQ(Titles(*current), (std::set<std::string>{"d"}));
}

TEST(FolderMenu, AMissingFolderAddsNothing) {
  TempTree tree;
  LMenu menu(nullptr, "None");
  BuildFolderMenu(menu, kOpen, tree.Location("missing"), true);
  EXPECT_EQ(menu.Count(), 0u);
}

TEST(OptFileRef, HoldsALocationOnlyOnceSet) {
  COptFileRef ref;
  EXPECT_FALSE(ref.IsValid());
  ref.Set(LStr("file:///Root/tmp/show"));
  EXPECT_TRUE(ref.IsValid());
  EXPECT_EQ(ref.Location().View(), "file:///Root/tmp/show");
  ref.Clear();
  EXPECT_FALSE(ref.IsValid());
  EXPECT_TRUE(ref.Location().IsEmpty());
}

}  // namespace

}  // namespace folder_menu_test
