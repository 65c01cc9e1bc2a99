/*
 * Points HOME and the XDG variables into a temporary tree, builds LStdFolders from them, and
 * checks both the paths it reports and the directories that exist on disk afterwards. The
 * environment and user-dirs.dirs have to be in place before the object is built, since the
 * expected paths come from them. ParseUserDirs is also tested alone, on plain text without files.
 * The last test needs QUORVANE_SOURCE_DIR instead and is skipped without it.
 */
#include "foundation/files/xdg_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/files/location.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace xdg_folders_test {

namespace {

namespace fs = std::filesystem;
using file_test::ScopedEnv;
using file_test::TempTree;

TEST(StdFolders, XdgFoldersAreFoundAndCreated) {
  TempTree tree;
  ScopedEnv env;
  env.Set("HOME", tree.Path("home"));
  env.Set("XDG_CONFIG_HOME", tree.Path("config"));
  env.Set("XDG_DATA_HOME", tree.Path("data"));
  env.Set("XDG_RUNTIME_DIR", tree.Path("run"));
  fs::create_directories(tree.Path("home"));
  fs::create_directories(tree.Path("run"));
  // The leading slash is cut from the path and written again in the literal, so this entry is an
  // absolute path, while the desktop entry goes through $HOME.
  tree.WriteFile("config/user-dirs.dirs",
                 "# written by xdg-user-dirs-update\n"
                 "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                 "XDG_DOCUMENTS_DIR=\"/" + tree.Path("docs").substr(1) + "\"\n");

  const LStdFolders folders;
  auto path_of = [&](LStdFolder which) { return LocationToPath(folders.Get(which)).value_or("<none>"); };
  EXPECT_EQ(path_of(LStdFolder::kDesktop), tree.Path("home/Schreibtisch"));
  EXPECT_EQ(path_of(LStdFolder::kDocuments), tree.Path("docs"));
  EXPECT_EQ(path_of(LStdFolder::kHome), tree.Path("home"));
  EXPECT_EQ(path_of(LStdFolder::kApplicationSupport), tree.Path("data/quorvane"));
  EXPECT_EQ(path_of(LStdFolder::kTemporary), tree.Path("run/quorvane"));
  EXPECT_EQ(path_of(LStdFolder::kSystem), "/");
  EXPECT_TRUE(folders.Get(LStdFolder::kTrash).IsEmpty());  // no trash folder exists
  EXPECT_EQ(LocationToPath(folders.Preferences()).value_or(""), tree.Path("config/quorvane"));
  // The test made none of these five itself, so finding them shows that looking up the standard
  // folders also creates them.
  for (const char* made : {"home/Schreibtisch", "docs", "data/quorvane", "run/quorvane", "config/quorvane"}) {
    EXPECT_TRUE(fs::is_directory(tree.Path(made))) << made;
  }
  // The mask keeps every mode bit, so a single bit for group or others would fail the comparison
  // with 0700.
  EXPECT_EQ(fs::status(tree.Path("run/quorvane")).permissions() & fs::perms::all, fs::perms::owner_all);

  EXPECT_EQ(LocationToPath(GetAdditionEquipmentsFolder()).value_or(""),
            tree.Path("data/quorvane/Addition/Equipments"));
  EXPECT_EQ(LocationToPath(GetSharedEquipmentsFolder()).value_or(""), tree.Path("docs/Quorvane Equipments"));

  // The first object reported no trash because the folder was absent; a new object is built once
  // the folder is there.
  fs::create_directories(tree.Path("data/Trash/files"));
  const LStdFolders with_trash;
  EXPECT_EQ(LocationToPath(with_trash.Get(LStdFolder::kTrash)).value_or(""), tree.Path("data/Trash/files"));
}

TEST(StdFolders, AUserDirsFileSavedWithAByteOrderMarkKeepsItsFirstLine) {
  TempTree tree;
  ScopedEnv env;
  env.Set("HOME", tree.Path("home"));
  env.Set("XDG_CONFIG_HOME", tree.Path("config"));
  env.Set("XDG_DATA_HOME", tree.Path("data"));
  env.Set("XDG_RUNTIME_DIR", tree.Path("run"));
  fs::create_directories(tree.Path("home"));
  fs::create_directories(tree.Path("run"));
  // The escape for BF ends at X, which is no hex digit, so exactly three mark bytes stand before
  // the name. If they stayed part of the line, its name would not match XDG_DESKTOP_DIR.
  tree.WriteFile("config/user-dirs.dirs", "\xEF\xBB\xBFXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  const LStdFolders folders;
  EXPECT_EQ(LocationToPath(folders.Get(LStdFolder::kDesktop)).value_or("<none>"), tree.Path("home/Schreibtisch"));
}

TEST(StdFolders, UserDirsLinesAreRead) {
  const char kText[] =
      "XDG_DESKTOP_DIR=\"$HOME/Desk top\"\n"
      "  XDG_MUSIC_DIR=\"/srv/music\"\n"
      "XDG_VIDEOS_DIR=\"$HOME\"\n"
      "XDG_PICTURES_DIR=relative\n"
      "XDG_TEMPLATES_DIR=\"Templates\"\n";
  EXPECT_EQ(ParseUserDirs(kText, "XDG_DESKTOP_DIR", "/home/ann"), "/home/ann/Desk top");
  EXPECT_EQ(ParseUserDirs(kText, "XDG_MUSIC_DIR", "/home/ann"), "/srv/music");
  EXPECT_EQ(ParseUserDirs(kText, "XDG_VIDEOS_DIR", "/home/ann"), "/home/ann");
  // A value that is neither absolute nor under $HOME gives an empty string, quoted or not.
  EXPECT_EQ(ParseUserDirs(kText, "XDG_PICTURES_DIR", "/home/ann"), "");
  EXPECT_EQ(ParseUserDirs(kText, "XDG_TEMPLATES_DIR", "/home/ann"), "");
  // The name has to match whole: XDG_DESKTOP is only the beginning of XDG_DESKTOP_DIR.
  EXPECT_EQ(ParseUserDirs(kText, "XDG_DESKTOP", "/home/ann"), "");
}

TEST(StdFolders, SharedSupportComesFromTheSourceTreeInABuild) {
  const char* source = std::getenv("QUORVANE_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "run through ctest";
  EXPECT_EQ(LocationToPath(GetSharedSupportPath("Localizers")).value_or(""),
            fs::path(std::string(source) + "/resources/Localizers").lexically_normal().string());
  EXPECT_FALSE(LBundleInfo().Version().empty());
}

}  // namespace

}  // namespace xdg_folders_test
