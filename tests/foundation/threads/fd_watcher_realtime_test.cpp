// test-labels: realtime
// Checks against the real clock. Margins are ten times the expected figure
// where the check allows one.
#include "foundation/threads/fd_watcher.h"

#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace fd_watcher_realtime_test {

namespace {

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

TEST(FdWatcherRealTime, WatcherSleepsAfterReportingAClosedDescriptor) {
  LRunLoopThread worker;
  LFdWatcher watcher(&worker);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  LCondEvent reported;
  watcher.AddFd(fds[0], [&](LFdDirection) { reported.Set(); });
  ::close(fds[0]);
  watcher.Arm(fds[0], LFdDirection::kReadable);
  reported.Wait();
  const double before = ProcessCpuMs();
  LCondEvent().WaitFor(2000);
  EXPECT_LT(ProcessCpuMs() - before, 20.0);  // under 1% of the 2 s
  watcher.RemoveFd(fds[0]);
  ::close(fds[1]);
}

}  // namespace

}  // namespace fd_watcher_realtime_test
