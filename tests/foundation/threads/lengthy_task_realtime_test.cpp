// test-labels: realtime
// Checks against the real clock. Margins are ten times the expected figure
// where the check allows one.
#include "foundation/threads/lengthy_task.h"

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "foundation/runtime/main_loop.h"
#include "foundation/threads/cond_event.h"
#include "platform/headless/headless_loop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace lengthy_task_realtime_test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(LengthyTaskRealTime, ProgressHookComesAfterOneSecond) {
  Clock::time_point hooked_at{};
  SetLengthyTaskProgressHook([&](LLengthyTaskWait& task) {
    hooked_at = Clock::now();
    while (!task.WaitFor(50)) {
    }
  });
  const auto start = Clock::now();
  EXPECT_EQ(RunLengthyTask([] {
              LCondEvent never;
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
  EXPECT_LT(Clock::now() - start, milliseconds(10000));  // one second expected
}

}  // namespace

}  // namespace lengthy_task_realtime_test
