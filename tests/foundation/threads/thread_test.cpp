/*
 * Checks how a thread's scheduling is derived from its creator's policy, priority and a step,
 * first as plain arithmetic and then on running threads that read back their own settings. A
 * replaced create function forces the refusal path, so that test does not depend on the rights of
 * the process. The last test reads the source tree instead of running threads. Log sink and create
 * function are global hooks, so a test that sets them has to put them back.
 */
#include "foundation/threads/thread.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace thread_test {

namespace {

TEST(ThreadPriority, StepsMoveWithinThePolicyRange) {
  // The range comes from the system, so the clamping cases hold whatever its limits are.
  const int rr_min = sched_get_priority_min(SCHED_RR);
  const int rr_max = sched_get_priority_max(SCHED_RR);
  struct Case {
    int policy;
    int priority;
    int step;
    int want_policy;
    int want_priority;
  };
  // A step is added to a real-time priority and held within the range: 50 with -1 gives 49, while
  // rr_min with -1 stays at rr_min. SCHED_OTHER ignores an ordinary step, and kRealTimeStep moves
  // it to SCHED_RR at the top.
  const Case cases[] = {
      {SCHED_RR, 50, -1, SCHED_RR, 49},
      {SCHED_RR, rr_min, -1, SCHED_RR, rr_min},
      {SCHED_RR, rr_max, 1, SCHED_RR, rr_max},
      {SCHED_FIFO, 10, 0, SCHED_FIFO, 10},
      {SCHED_OTHER, 0, -1, SCHED_OTHER, 0},
      {SCHED_OTHER, 0, LThread::kRealTimeStep, SCHED_RR, rr_max},
  };
  for (const Case& c : cases) {
    const LSchedRequest got = ThreadSchedFor(c.policy, c.priority, c.step);
    EXPECT_EQ(got.policy, c.want_policy) << c.policy << "/" << c.priority << "/" << c.step;
    EXPECT_EQ(got.priority, c.want_priority) << c.policy << "/" << c.priority << "/" << c.step;
  }
}

// Reads the running thread's own scheduling.
LSchedRequest CurrentSched() {
  int policy = 0;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  return {policy, param.sched_priority};
}

TEST(ThreadPriority, LowerStepRunsOneBelowItsCreator) {
  std::atomic<bool> allowed{true};
  LSchedRequest child{-1, -1};
  LThread creator;
  ASSERT_TRUE(creator.Start([&] {
    // Done on a thread of its own, so the test runner keeps its scheduling. The flag carries a
    // refusal out, because the skip has to be issued from the test body.
    if (!SetCurrentThreadPriority(SCHED_RR, 10)) {
      allowed = false;
      return;
    }
    LThread lower;
    lower.Start([&] { child = CurrentSched(); }, -1);
    lower.Join();
  }));
  creator.Join();
  if (!allowed) GTEST_SKIP() << "no real-time scheduling allowed here";
  EXPECT_EQ(child.policy, SCHED_RR);
  EXPECT_EQ(child.priority, 9);
}

// Takes the place of pthread_create and fails with EPERM when the attributes ask for a policy
// other than SCHED_OTHER; other requests go to the real call.
int RefuseRealTime(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*),
                   void* arg) {
  // Without attributes a thread inherits its scheduling, so a null attr is let through.
  int inherit = PTHREAD_INHERIT_SCHED;
  int policy = SCHED_OTHER;
  if (attr) {
    pthread_attr_getinheritsched(attr, &inherit);
    pthread_attr_getschedpolicy(attr, &policy);
  }
  // The policy in the attributes counts only with explicit scheduling, so both are tested.
  if (inherit == PTHREAD_EXPLICIT_SCHED && policy != SCHED_OTHER) return EPERM;
  return pthread_create(thread, attr, entry, arg);
}

TEST(ThreadPriority, RefusedRealTimeStartsWithTheDefaultPolicyAndLogsOneLine) {
  std::vector<std::string> lines;
  SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
  SetThreadCreateForTesting(&RefuseRealTime);
  for (int round = 0; round < 2; ++round) {
    LSchedRequest seen{-1, -1};
    LThread thread;
    ASSERT_TRUE(thread.Start([&] { seen = CurrentSched(); }, LThread::kRealTimeStep));
    thread.Join();
    EXPECT_EQ(seen.policy, SCHED_OTHER);
  }
  // Both hooks go before the checks on the lines, since the sink refers to a local vector.
  SetThreadCreateForTesting(nullptr);
  SetLogSinkForTesting(nullptr);
  // Two refused starts, yet one line: the second refusal is not logged again.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("real-time priority refused"), std::string::npos);
}

// Threads stop cooperatively everywhere; cancelling one skips destructors and
// can leave the work lock held.
TEST(Threads, NoSourceFileCancelsAThread) {
  const char* root = std::getenv("QUORVANE_SOURCE_DIR");
  if (!root) GTEST_SKIP() << "QUORVANE_SOURCE_DIR not set";
  const std::string banned = std::string("pthread_") + "cancel";
  std::vector<std::string> offenders;
  for (const char* folder : {"foundation", "platform", "script", "ui", "engine", "console",
                             "equipment", "remote", "cuesheet", "sequencing", "levels", "app"}) {
    const std::filesystem::path dir = std::filesystem::path(root) / folder;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A plain text search, so a mention in a comment or string counts as well.
      if (text.find(banned) != std::string::npos) offenders.push_back(entry.path().string());
    }
  }
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(offenders.empty()) << offenders.front();
}

}  // namespace

}  // namespace thread_test
