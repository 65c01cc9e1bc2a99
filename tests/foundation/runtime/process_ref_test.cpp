#include "foundation/runtime/process_ref.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/files/location.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace process_ref_test {

namespace {

namespace fs = std::filesystem;

// A folder laid out as /proc: process 12 "dmxd" by its short name only, 34
// a player whose executable's file name is longer than the short name, 56
// gone before it could be read, and entries that are no processes.
class FakeProc {
 public:
  FakeProc() {
    tree.WriteFile("12/comm", "dmxd\n");
    tree.WriteFile("34/comm", "Music Playe\n");
    fs::create_symlink("/opt/Player/bin/Music Player", tree.Path("34/exe"));
    fs::create_directories(tree.Path("56"));
    tree.WriteFile("self/comm", "not a process\n");
    tree.WriteFile("sys/comm", "nor this\n");
  }
  std::string Root() const { return tree.Root(); }
  file_test::TempTree tree;
};

TEST(ProcessRef, ProcessesAreFoundByTheirNameIgnoringCase) {
  FakeProc proc;
  struct Case {
    const char* name;
    pid_t pid;  // 0: not found
  };
  const Case cases[] = {{"DMXD", 12}, {"music player", 34}, {"Music Playe", 0}, {"", 0}, {"absent", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAppProcessRef ref(FourCC("hook"), proc.Root());
    ref.SetName(c.name);
    EXPECT_EQ(ref.Find(), c.pid != 0);
    EXPECT_EQ(ref.Pid(), c.pid);
  }
}

TEST(ProcessRef, ARunningCheckNoticesAnotherProgramUnderTheRememberedId) {
  FakeProc proc;
  CAppProcessRef ref(0, proc.Root());
  ref.SetName("dmxd");
  ASSERT_TRUE(ref.IsRunning());
  EXPECT_EQ(ref.Pid(), 12);
  // Process 12 ends and its id goes to another program; dmxd starts again as 78.
  proc.tree.WriteFile("12/comm", "bash\n");
  proc.tree.WriteFile("78/comm", "dmxd\n");
  EXPECT_TRUE(ref.IsRunning());
  EXPECT_EQ(ref.Pid(), 78);
  fs::remove_all(proc.tree.Path("78"));
  EXPECT_FALSE(ref.IsRunning());
  EXPECT_EQ(ref.Pid(), 0);
}

TEST(ProcessRef, TheWalkListsOnlyProcessesAndThisProgramFindsItself) {
  FakeProc proc;
  LProcessIter iter(proc.Root());
  int count = 0;
  while (iter.Next()) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(iter.Next()) << "stays at the end";
  iter.Init();
  EXPECT_TRUE(iter.Next()) << "Init starts over";

  LAppInfo info;
  MakeAppInfo(info);
  const std::string own = LocationToPath(info.app_path).value_or("");
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(info.signature, kAppSignature);
  CAppProcessRef self(0);
  self.SetName(fs::path(own).filename().string());
  ASSERT_TRUE(self.Find());
  EXPECT_EQ(ProcessName("/proc", getpid()), fs::path(own).filename().string());
}

}  // namespace

}  // namespace process_ref_test
