// test-labels: realtime
// Checks against the real clock. Margins are ten times the expected figure
// where the check allows one.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/threads/cond_event.h"
#include "foundation/threads/fd_watcher.h"
#include "foundation/threads/lengthy_task.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(CondEventRealTime, TimedWaitEndsAfterItsInterval) {
  LCondEvent event;
  const auto start = Clock::now();
  // Nothing sets the event, so false here means the interval ran out.
  EXPECT_FALSE(event.WaitFor(200));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, milliseconds(200));
  EXPECT_LT(waited, milliseconds(2000));
}

TEST(RunLoopThreadRealTime, DestroyingTheHostDoesNotWaitForTheWorkersSleep) {
  auto worker = std::make_unique<LRunLoopThread>();
  LCondEvent slept;
  worker->ObserveWaitsForTesting([&](uint32_t wait) {
    // With no timer the worker reports kForever, which also exceeds 30000, so it is excluded. What
    // passes is the sleep for the 60000 ms timer, less the little time already gone.
    if (wait > 30000 && wait != LAsyncHost::kForever) slept.Set();
  });
  {
    LAsyncTimer timer(nullptr, worker.get());
    timer.Start(60000);
    slept.Wait();  // the worker now sleeps for a minute; stopping it does not wake it
  }
  const auto start = Clock::now();
  worker.reset();
  EXPECT_LT(Clock::now() - start, milliseconds(500));
}

TEST(LengthyTaskRealTime, ProgressHookComesAfterOneSecond) {
  // Stays at the clock's epoch if the hook is never called; the difference from start is then
  // negative and the lower bound fails.
  Clock::time_point hooked_at{};
  SetLengthyTaskProgressHook([&](LLengthyTaskWait& task) {
    hooked_at = Clock::now();
    while (!task.WaitFor(50)) {
    }
  });
  const auto start = Clock::now();
  EXPECT_EQ(RunLengthyTask([] {
              LCondEvent never;
              // No one sets this event, so the routine lasts two seconds and is still running when
              // the hook falls due after one.
              never.WaitFor(2000);
              return int32_t{1};
            }),
            1);
  SetLengthyTaskProgressHook(nullptr);
  EXPECT_GE(hooked_at - start, milliseconds(1000));
  EXPECT_LT(hooked_at - start, milliseconds(10000));
  EXPECT_LT(Clock::now() - start, milliseconds(20000));
}

TEST(LengthyTaskRealTime, EndOfTheTaskWakesAHookThatRunsTheMainLoop) {
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop(&root, events);
  LCondEvent hooked;
  SetLengthyTaskProgressHook([&](LLengthyTaskWait& task) {
    // The routine waits for this, so it cannot end before the hook is running.
    hooked.Set();
    while (!task.IsDone()) events.RunOnce(60000);  // a modal step with no time-out
  });
  const auto start = Clock::now();
  EXPECT_EQ(RunLengthyTask([&] {
              hooked.Wait();
              return int32_t{3};
            }),
            3);
  SetLengthyTaskProgressHook(nullptr);
  // If the end of the task did not wake the loop, RunOnce could sleep its full 60 seconds and
  // break this limit.
  EXPECT_LT(Clock::now() - start, milliseconds(10000));  // one second expected
}

// Counts the CPU time of all threads in the process, so a worker that spins shows up while a
// sleeping one adds almost nothing. For example, 1 s and 500000000 ns give 1500.0.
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
  // The descriptor is already closed when it is armed, so the callback can only come from the
  // watcher reporting it as invalid.
  watcher.Arm(fds[0], LFdDirection::kReadable);
  reported.Wait();
  const double before = ProcessCpuMs();
  // A fresh event that nobody can set keeps this thread idle for the whole 2 s, leaving the worker
  // as the one to measure.
  LCondEvent().WaitFor(2000);
  EXPECT_LT(ProcessCpuMs() - before, 20.0);  // under 1% of the 2 s
  watcher.RemoveFd(fds[0]);
  ::close(fds[1]);
}

}  // namespace
