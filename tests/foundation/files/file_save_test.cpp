#include "foundation/files/file_save.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/files/stream.h"
#include "tests/support/file_support.h"
#include "tests/support/gcc_string_warnings.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_save_test {

// The system calls of a save, interposed so that a test can make one fail.
enum class SaveFault { kNone, kSyncFile, kSyncFolder, kRename };
SaveFault g_fault = SaveFault::kNone;

template <typename Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" int fsync(int descriptor) {
  struct stat item {};
  if (fstat(descriptor, &item) == 0 && ((g_fault == SaveFault::kSyncFile && S_ISREG(item.st_mode)) ||
                                        (g_fault == SaveFault::kSyncFolder && S_ISDIR(item.st_mode)))) {
    errno = EIO;
    return -1;
  }
  return Real<int (*)(int)>("fsync")(descriptor);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  if (g_fault == SaveFault::kRename) {
    errno = EIO;
    return -1;
  }
  return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) noexcept {
  if (g_fault == SaveFault::kRename) {
    errno = EIO;
    return -1;
  }
  return Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(from_folder, from, to_folder, to,
                                                                                 flags);
}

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
  QV_GCC12_STRING_MOVE_WARNINGS_OFF
  const std::string name = std::string(250, 'n') + ".dms";  // 254 bytes: one short of the limit
  QV_GCC12_STRING_MOVE_WARNINGS_ON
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

// A failing sync of the new file or of its folder, or a failing rename,
// fails the save: the old file keeps its contents and no temporary file is
// left.
TEST(SafeSave, AFailingSyncOrRenameFailsTheSaveAndKeepsTheOldFile) {
  const struct {
    SaveFault fault;
    const char* what;
  } kCases[] = {
      {SaveFault::kSyncFile, "sync of the new file"},
      {SaveFault::kSyncFolder, "sync of the folder"},
      {SaveFault::kRename, "rename"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.WriteFile("Show.dms", "old contents");
    LFileSave save(tree.Location("Show.dms"));
    save.Stream().WriteText("new");
    g_fault = c.fault;
    const uint32_t result = save.Commit();
    g_fault = SaveFault::kNone;
    EXPECT_EQ(result, LStrm::kWriteFailed);
    EXPECT_EQ(ReadFile(tree.Path("Show.dms")), "old contents");
    EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"Show.dms"}));
  }
}

// A folder, FIFO or socket at the target's name is never replaced, whether it
// was there before the save began or appeared while it was written.
TEST(SafeSave, ATargetThatIsNoRegularFileIsLeftAsItIs) {
  TempTree tree;
  fs::create_directory(tree.Path("Folder.dms"));
  ASSERT_EQ(mkfifo(tree.Path("Fifo.dms").c_str(), 0600), 0);
  {
    LFileSave save(tree.Location("Folder.dms"));
    save.Stream().WriteText("new");
    EXPECT_EQ(save.Commit(), LStrm::kWriteFailed);
  }
  {
    LFileSave save(tree.Location("Fifo.dms"));
    save.Stream().WriteText("new");
    EXPECT_EQ(save.Commit(), LStrm::kWriteFailed);
  }
  {
    LFileSave save(tree.Location("Late.dms"));
    save.Stream().WriteText("new");
    fs::create_directory(tree.Path("Late.dms"));
    EXPECT_EQ(save.Commit(), LStrm::kWriteFailed);
  }
  EXPECT_TRUE(fs::is_directory(tree.Path("Folder.dms")));
  EXPECT_TRUE(fs::is_fifo(tree.Path("Fifo.dms")));
  EXPECT_TRUE(fs::is_directory(tree.Path("Late.dms")));
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"Fifo.dms", "Folder.dms", "Late.dms"}));
}

}  // namespace

}  // namespace file_save_test
