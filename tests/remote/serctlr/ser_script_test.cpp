// The serial controller's script output: which folder entry a line runs and
// with what arguments, what a missing or unusable script costs, that the hold
// starts when the script has ended, and that closing never waits for a
// script and leaves no child behind.
#include "remote/serctlr/ser_script.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/serctlr_support.h"
#include "tests/support/socket_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_script_test {

namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/quorvane-scripts-XXXXXX";
    m_path = mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(m_path); }
  const std::string& Path() const { return m_path; }
  // A script that logs its arguments, one a line, to args.log beside it.
  void AddLogger(const std::string& name, fs::perms perms = fs::perms::owner_all) {
    Add(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.log\"\n", perms);
  }
  void Add(const std::string& name, const std::string& text, fs::perms perms = fs::perms::owner_all) {
    std::ofstream(m_path + "/" + name) << text;
    fs::permissions(m_path + "/" + name, perms);
  }
  std::string Log() const {
    std::ifstream in(m_path + "/args.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string m_path;
};

class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CPlomSerScript_Done)) ++done;
    if (in.Is(CPlomSerScript_Note)) ++notes;
    return LMessage::Empty();
  }
  int done = 0;
  int notes = 0;
};

struct ScriptSide : ::testing::Test {
  std::unique_ptr<CPlomSerScript> Make() { return std::make_unique<CPlomSerScript>(&owner, &rig.host, shared.Path()); }
  // Real time for the child, manual time for the hold.
  void WaitForEnd(CPlomSerScript& side) {
    ASSERT_TRUE(testutil::WaitUntil([&] { return side.Child() == 0; }));
    rig.Settle();
  }
  serctlr_test::Rig rig;
  Folder user;
  Folder shared;
  Owner owner;
};

TEST_F(ScriptSide, TheMatchedEntryRunsWithTheLinesWords) {
  user.AddLogger("Lights.sh");
  auto side = Make();
  side->SetUserFolder(user.Path());
  side->Run("lights on \"big hall\"", 0.5f);  // found ignoring case and extension
  WaitForEnd(*side);
  EXPECT_EQ(user.Log(), "on\nbig hall\n");
  rig.Advance(499);
  EXPECT_EQ(owner.done, 0);  // the hold starts when the script has ended
  rig.Advance(1);
  EXPECT_EQ(owner.done, 1);
  EXPECT_EQ(side->LastProblem(), CPlomSerScript::Problem::kNone);
}

TEST_F(ScriptSide, TheSharedFolderServesWhatTheUserFolderLacks) {
  shared.AddLogger("Lights.sh");
  auto side = Make();
  side->SetUserFolder(user.Path());
  side->Run("Lights on 'it''s'", 0.0f);
  WaitForEnd(*side);
  EXPECT_EQ(shared.Log(), "on\nit's\n");
  rig.Advance(1);
  EXPECT_EQ(owner.done, 1);
}

TEST_F(ScriptSide, MissingOrUnusableScriptsCostOnlyTheirHold) {
  user.AddLogger("Off.sh", fs::perms::owner_read | fs::perms::owner_write);
  auto side = Make();
  side->SetUserFolder(user.Path());
  side->Run("Nowhere\nOff now", 0.1f);
  EXPECT_EQ(side->LastProblem(), CPlomSerScript::Problem::kMissing);
  EXPECT_EQ(side->ProblemName(), "Nowhere");
  rig.Advance(100);
  EXPECT_EQ(side->LastProblem(), CPlomSerScript::Problem::kNotExecutable);
  EXPECT_EQ(side->ProblemName(), "Off");
  EXPECT_EQ(owner.notes, 2);
  rig.Advance(99);
  EXPECT_EQ(owner.done, 0);
  rig.Advance(1);
  EXPECT_EQ(owner.done, 1);
  EXPECT_FALSE(fs::exists(user.Path() + "/args.log"));
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH && !fs::exists("/proc/" + std::to_string(pid)); }

TEST_F(ScriptSide, ClosingEndsARunningScriptAndLeavesNoChild) {
  user.Add("Hour.sh", "#!/bin/sh\nexec sleep 3600\n");
  // Also when started from a thread that blocks the stop signals, as every
  // thread of the application does.
  for (const bool stop_signals_blocked : {false, true}) {
    SCOPED_TRACE(stop_signals_blocked ? "stop signals blocked" : "no signal blocked");
    sigset_t blocked;
    sigemptyset(&blocked);
    if (stop_signals_blocked) {
      sigaddset(&blocked, SIGTERM);
      sigaddset(&blocked, SIGINT);
      sigaddset(&blocked, SIGHUP);
    }
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    auto side = Make();
    side->SetUserFolder(user.Path());
    side->Run("Hour", 0.0f);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const pid_t child = side->Child();
    ASSERT_GT(child, 0);
    // No time passes on the program's clock: SIGTERM alone ends it.
    auto closed = std::async(std::launch::async, [&] { side.reset(); });
    const bool ended_by_sigterm = closed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended_by_sigterm) rig.host.Stall(CSerScriptProc::kGraceMs);  // the grace's SIGKILL ends it then
    closed.wait();
    EXPECT_TRUE(ended_by_sigterm) << "SIGTERM did not end the script";
    EXPECT_TRUE(Gone(child));
  }
}

TEST_F(ScriptSide, AScriptDeafToSigtermIsKilledAfterTheGrace) {
  // The script says when its trap is set: a SIGTERM before that would end
  // it at once, however loaded the machine.
  const std::string ready = user.Path() + "/trap-set";
  user.Add("Deaf.sh", "#!/bin/sh\ntrap '' TERM\n: > '" + ready + "'\nexec sleep 3600\n");
  auto side = Make();
  side->SetUserFolder(user.Path());
  side->Run("Deaf", 0.0f);
  const pid_t child = side->Child();
  ASSERT_GT(child, 0);
  for (int i = 0; i < 1000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(ready));
  auto closed = std::async(std::launch::async, [&] { side.reset(); });
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_FALSE(Gone(child));  // still within the grace
  rig.host.Stall(CSerScriptProc::kGraceMs);
  ASSERT_EQ(closed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(Gone(child));
}

TEST(SerScriptWords, QuotesGroupWords) {
  EXPECT_EQ(SplitSerScriptWords(" on  \"big hall\" 'a ''b''' x"),
            (std::vector<std::string>{"on", "big hall", "a 'b'", "x"}));
  EXPECT_TRUE(SplitSerScriptWords("   ").empty());
}

}  // namespace

}  // namespace ser_script_test
