/*
 * Checks temporary storage on the real file system: a private folder, named files that vanish with
 * their object, unnamed scratch files, and the cache folder. Tests that depend on a base folder
 * point the environment variable at a fresh tree first, then ask the code for its path. Named
 * files are checked by path and folder listing. Scratch files have no path, so a listing must show
 * nothing and the descriptor is followed through a stream or the kernel's own link.
 */
#include "foundation/files/file_temp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace file_temp_test {

namespace {

namespace fs = std::filesystem;
using file_test::Listing;
using file_test::ScopedEnv;
using file_test::TempTree;

TEST(TempFiles, PrivateFolderRefusesALinkPlantedInItsPlace) {
  TempTree tree;
  ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", tree.Root());
  fs::create_directories(tree.Path("elsewhere"));
  fs::create_directory_symlink(tree.Path("elsewhere"), tree.Path("quorvane"));
  const auto folder = PrivateTempFolderPath();
  ASSERT_TRUE(folder.has_value());
  EXPECT_NE(*folder, tree.Path("quorvane"));
  struct stat item {};
  // lstat does not follow links, so a returned path that is itself a link would fail the folder
  // check below.
  ASSERT_EQ(lstat(folder->c_str(), &item), 0);
  EXPECT_TRUE(S_ISDIR(item.st_mode));
  EXPECT_EQ(item.st_mode & 0777, 0700u);
}

TEST(TempFiles, NamedTempFilesCarryTheTickAndGoAway) {
  TempTree tree;
  ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", tree.Root());
  std::string path;
  {
    const LTempFile first("export.html");
    const LTempFile second("export.html");
    ASSERT_EQ(first.Error(), 0u);
    ASSERT_EQ(second.Error(), 0u);
    EXPECT_NE(first.Location().View(), second.Location().View());
    // The path is kept outside the block because the file must be gone once both objects are
    // destroyed.
    path = LocationToPath(first.Location()).value_or("");
    EXPECT_EQ(fs::path(path).parent_path(), tree.Path("quorvane"));
    EXPECT_TRUE(fs::path(path).filename().string().starts_with("export"));
    EXPECT_EQ(fs::path(path).extension(), ".html");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(write(first.Descriptor(), "x", 1), 1);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Listing(tree.Path("quorvane")).empty());
}

TEST(TempFiles, ScratchFilesLeaveNothingAfterTheProcessIsKilled) {
  TempTree tree;
  ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", tree.Root());
  // The folder has to exist before the first listing, or its creation could be mistaken for a
  // leftover.
  ASSERT_TRUE(PrivateTempFolderPath().has_value());
  const std::string folder = tree.Path("quorvane");
  const auto before = Listing(folder);

  // The child sends one byte after writing its scratch file, so the parent lists the folder while
  // that file is surely open, without sleeping.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LScratchFile scratch("undo ring");
    char byte = scratch.IsOpen() && write(scratch.Descriptor(), "undo data", 9) == 9 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    // Waits with the scratch file open until the parent kills it. Leaving by _exit, never by
    // return, keeps the child from running the destructors that clean up the parent's tree.
    pause();
    _exit(0);
  }
  // With the parent's write end closed, a child that dies early makes the read return 0 instead of
  // blocking forever.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(Listing(folder), before);  // nothing named while it lives
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Death by signal means no destructor ran in the child, so the clean folder is not the work of
  // LScratchFile's destructor.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Listing(folder), before);

  LScratchFile scratch("b-tree nodes");
  ASSERT_TRUE(scratch.IsOpen());
  LBufForkStrm stream(scratch.Descriptor(), LStrm::kReadWrite);
  stream.WriteText("node image");
  stream.SetPos(0);
  uint8_t back[4] = {};
  EXPECT_EQ(stream.Read(back), 4u);
  EXPECT_EQ(std::string(back, back + 4), "node");
  EXPECT_EQ(stream.Close(), 0u);
}

// Where the descriptor's file lives, as the kernel names it.
std::string DescriptorTarget(int descriptor) {
  // The error_code overload gives an empty string on failure instead of throwing.
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error).string();
}

TEST(TempFiles, ScratchFilesGoToTheFolderNamedElseToMemory) {
  TempTree tree;
  const std::string folder = tree.Path("cache/deeper/quorvane");
  {
    LScratchFile scratch("recording", folder);
    ASSERT_TRUE(scratch.IsOpen());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(Listing(folder).empty()) << "nothing named";
    // A file system without unnamed files keeps the scratch file in memory.
    const int probe = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    // The probe has no name either, so it adds nothing to the later listing.
    if (probe >= 0) {
      close(probe);
      EXPECT_FALSE(scratch.InMemory());
      // rfind with position 0 only matches at the start; the kernel adds its own text after the
      // folder, so the whole link cannot be compared.
      EXPECT_EQ(DescriptorTarget(scratch.Descriptor()).rfind(folder + "/", 0), 0u)
          << DescriptorTarget(scratch.Descriptor());
    }
    LBufForkStrm stream(scratch.Descriptor(), LStrm::kReadWrite);
    stream.WriteText("frames");
    stream.SetPos(0);
    uint8_t back[6] = {};
    EXPECT_EQ(stream.Read(back), 6u);
    EXPECT_EQ(stream.Close(), 0u);
  }
  EXPECT_TRUE(Listing(folder).empty());

  tree.WriteFile("plain", "a file, not a folder");
  // "plain" is a file, so no folder can be made below it and only memory is left.
  LScratchFile in_memory("recording", tree.Path("plain/quorvane"));
  ASSERT_TRUE(in_memory.IsOpen());
  EXPECT_TRUE(in_memory.InMemory());
  EXPECT_NE(DescriptorTarget(in_memory.Descriptor()).find("memfd:quorvane recording"), std::string::npos);
}

TEST(TempFiles, CacheFolderFollowsTheBaseDirectoryRules) {
  TempTree tree;
  ScopedEnv env;
  env.Set("XDG_CACHE_HOME", tree.Path("xdg-cache"));
  env.Set("HOME", tree.Path("home"));
  EXPECT_EQ(CacheFolderPath(), tree.Path("xdg-cache/quorvane"));
  EXPECT_TRUE(fs::is_directory(tree.Path("xdg-cache/quorvane")));
  env.Set("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
  EXPECT_EQ(CacheFolderPath(), tree.Path("home/.cache/quorvane"));
  env.Unset("XDG_CACHE_HOME");
  // With the cache variable gone HOME alone decides, and a relative one is refused just like an
  // unset one.
  env.Set("HOME", "relative/home");
  EXPECT_EQ(CacheFolderPath(), std::nullopt);
  env.Unset("HOME");
  EXPECT_EQ(CacheFolderPath(), std::nullopt);
}

}  // namespace

}  // namespace file_temp_test
