// test-labels: realtime
// Checks against the real clock. Margins are ten times the expected figure
// where the check allows one.
#include "foundation/threads/run_loop_thread.h"

#include <chrono>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/threads/async.h"
#include "foundation/threads/cond_event.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace run_loop_thread_realtime_test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(RunLoopThreadRealTime, DestroyingTheHostDoesNotWaitForTheWorkersSleep) {
  auto worker = std::make_unique<LRunLoopThread>();
  LCondEvent slept;
  worker->ObserveWaitsForTesting([&](uint32_t wait) {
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

}  // namespace

}  // namespace run_loop_thread_realtime_test
