#include "foundation/files/file_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/files/stream.h"
#include "tests/support/file_support.h"

namespace {

namespace fs = std::filesystem;
using file_test::Listing;
using file_test::ReadFile;
using file_test::TempTree;

TEST(SafeSave, ReplacesTheFileAndKeepsItsPermissionBits) {
  TempTree tree;
  tree.WriteFile("Show.dms", "old contents");
  chmod(tree.Path("Show.dms").c_str(), 0640);
  {
    LFileSave save(tree.Location("Show.dms"));
    save.Stream().WriteText("new");
    EXPECT_EQ(ReadFile(tree.Path("Show.dms")), "old contents");  // untouched until the commit
    EXPECT_EQ(save.Commit(), 0u);
  }
  EXPECT_EQ(ReadFile(tree.Path("Show.dms")), "new");
  EXPECT_EQ(fs::status(tree.Path("Show.dms")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"Show.dms"}));

  LFileSave fresh(tree.Location("New.dms"));
  fresh.Stream().WriteText("brand new");
  EXPECT_EQ(fresh.Commit(), 0u);
  EXPECT_EQ(ReadFile(tree.Path("New.dms")), "brand new");
}

// A file its owner may not read (mode 000 is still read by root) is saved as
// one the owner can read back, the other bits kept.
TEST(SafeSave, TheOwnerCanAlwaysReadTheSavedFile) {
  TempTree tree;
  for (const mode_t old_mode : {0000, 0220, 0044}) {
    tree.WriteFile("Show.dms", "old contents");
    ASSERT_EQ(chmod(tree.Path("Show.dms").c_str(), old_mode), 0);
    LFileSave save(tree.Location("Show.dms"));
    save.Stream().WriteText("new");
    ASSERT_EQ(save.Commit(), 0u) << old_mode;
    struct stat saved {};
    ASSERT_EQ(stat(tree.Path("Show.dms").c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, old_mode | S_IRUSR) << old_mode;
    ASSERT_EQ(chmod(tree.Path("Show.dms").c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(tree.Path("Show.dms")), "new");
  }
}

TEST(SafeSave, ALinkKeepsPointingAtTheSavedFile) {
  TempTree tree;
  tree.WriteFile("real/Show.dms", "old");
  fs::create_symlink("real/Show.dms", tree.Path("Link.dms"));
  LFileSave save(tree.Location("Link.dms"));
  EXPECT_EQ(save.TargetPath(), tree.Path("real/Show.dms"));
  save.Stream().WriteText("new");
  ASSERT_EQ(save.Commit(), 0u);
  EXPECT_TRUE(fs::is_symlink(tree.Path("Link.dms")));
  EXPECT_EQ(ReadFile(tree.Path("real/Show.dms")), "new");
}

TEST(SafeSave, ANameAsLongAsTheFileSystemAllowsCanBeSaved) {
  TempTree tree;
  const std::string name = std::string(250, 'n') + ".dms";  // 254 bytes: one short of the limit
  tree.WriteFile(name, "old");
  LFileSave save(tree.Location(name));
  save.Stream().WriteText("new");
  ASSERT_EQ(save.Commit(), 0u);
  EXPECT_EQ(ReadFile(tree.Path(name)), "new");
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{name}));
}

TEST(SafeSave, AFailedOrAbandonedSaveLeavesTheOldFile) {
  TempTree tree;
  tree.WriteFile("Show.dms", "old contents");
  {
    LFileSave save(tree.Location("Show.dms"));
    save.Stream().WriteText("half");
    save.Stream().SetError(LStrm::kWriteFailed);  // as a full disk would
    EXPECT_EQ(save.Commit(), LStrm::kWriteFailed);
  }
  {
    LFileSave abandoned(tree.Location("Show.dms"));
    abandoned.Stream().WriteText("never committed");
  }
  EXPECT_EQ(ReadFile(tree.Path("Show.dms")), "old contents");
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"Show.dms"}));

  LFileSave nowhere(tree.Location("missing/Show.dms"));
  nowhere.Stream().WriteText("x");
  EXPECT_EQ(nowhere.Commit(), LStrm::kOpenFailed);
}

}  // namespace
