#include "foundation/threads/run_loop_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads/async.h"
#include "foundation/threads/cond_event.h"
#include "platform/system/clock.h"
#include "tests/support/async_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace run_loop_thread_test {

namespace {

using async_test::Recorder;

TEST(RunLoopThread, SignalsRunOnTheWorkerUnderTheWorkLock) {
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  Recorder recorder;
  LCondEvent done;
  bool on_worker = false;
  bool locked = false;
  recorder.on_message = [&](const LMessage&) {
    on_worker = worker.IsWorkerThread();
    // The work mutex is held by this thread: another thread cannot take it.
    std::thread([&] {
      locked = worker.WorkMutex().try_lock();
      if (locked) worker.WorkMutex().unlock();
    }).join();
    done.Set();
  };
  LAsyncSignal signal(&recorder, &worker);
  signal.Post();
  done.Wait();
  EXPECT_TRUE(on_worker);
  EXPECT_FALSE(locked);
  LHostLock lock(worker);  // a later delivery cannot be under way while we look
  EXPECT_EQ(recorder.seen.size(), 1u);
}

// Collects the sleeps the worker computes. A turn may repeat (the worker's
// first turn, a wake that arrives twice), so a test waits for a value to
// become the latest one rather than counting turns.
class WaitWatch {
 public:
  explicit WaitWatch(LRunLoopThread& worker) : m_worker(worker) {
    worker.ObserveWaitsForTesting([this](uint32_t wait) {
      std::lock_guard lock(m_mutex);
      m_latest = wait;
      m_changed.notify_all();
    });
  }
  ~WaitWatch() { m_worker.ObserveWaitsForTesting(nullptr); }
  // Whether the worker's latest sleep becomes `expected` (the bound only
  // keeps a broken worker from hanging the suite).
  bool Reaches(uint32_t expected) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30),
                              [&] { return m_latest == expected; });
  }

 private:
  LRunLoopThread& m_worker;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint32_t m_latest = 0;
};

TEST(RunLoopThread, SleepFollowsTheEarliestTimerAndIsEndlessWithoutOne) {
  platform::ManualClock clock(1000);
  LRunLoopThread worker;
  WaitWatch watch(worker);
  worker.Wake();
  EXPECT_TRUE(watch.Reaches(LAsyncHost::kForever));

  Recorder recorder;
  LCondEvent fired;
  recorder.on_message = [&](const LMessage&) { fired.Set(); };
  LAsyncTimer far(&recorder, &worker);
  LAsyncTimer near(&recorder, &worker);
  far.Start(500);
  EXPECT_TRUE(watch.Reaches(500));
  near.Start(100);  // ahead of the other: the worker wakes and shortens its sleep
  EXPECT_TRUE(watch.Reaches(100));
  clock.Advance(100);
  worker.Wake();
  fired.Wait();
  EXPECT_TRUE(watch.Reaches(400));
}

// A descriptor callback and a timer handler each post a signal that their
// own turn delivers: the worker then sleeps as long as its timers allow,
// with no pass of zero sleep in between, and nothing is left queued.
TEST(RunLoopThread, APostDeliveredInItsOwnTurnCostsNoExtraPass) {
  std::mutex mutex;
  std::vector<uint32_t> waits;  // outlives the worker that fills it
  LRunLoopThread worker;
  worker.ObserveWaitsForTesting([&](uint32_t wait) {
    std::lock_guard lock(mutex);
    waits.push_back(wait);
  });
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  Recorder recorder;
  LCondEvent delivered;
  LAsyncTimer timer(&recorder, &worker);
  LAsyncSignal from_descriptor(&recorder, &worker);
  LAsyncSignal from_timer(&recorder, &worker);
  recorder.on_message = [&](const LMessage& in) {
    if (in.Origin() == &timer) from_timer.Post();
    if (in.Origin() == &from_descriptor) timer.Start(0);
    if (in.Origin() == &from_timer) delivered.Set();
  };
  const auto source = worker.AddFdSource(fd, POLLIN, [&](short) {
    uint64_t count = 0;
    ASSERT_EQ(read(fd, &count, sizeof count), static_cast<ssize_t>(sizeof count));
    from_descriptor.Post();
  });
  {
    LHostLock lock(worker);  // the source is in the next poll
    waits.clear();
  }
  const uint64_t one = 1;
  ASSERT_EQ(write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  // Bounded: a post left queued would have the worker asleep with no wake.
  ASSERT_TRUE(delivered.WaitFor(30000)) << "a signal was left queued";
  {
    LHostLock lock(worker);  // the delivering turn has computed its sleep
    std::lock_guard guard(mutex);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 0u), 0) << "a pass of zero sleep";
    EXPECT_EQ(recorder.seen,
              (std::vector<LHandler*>{&from_descriptor, &timer, &from_timer}));
  }
  worker.RemoveFdSource(source);
  close(fd);
}

TEST(RunLoopThread, DestroyingTheHostStopsAWorkerThatSleepsWithoutTimers) {
  // The worker sleeps with no time-out here; the destructor must wake it.
  auto worker = std::make_unique<LRunLoopThread>();
  LCondEvent slept;
  worker->ObserveWaitsForTesting([&](uint32_t) { slept.Set(); });
  worker->Wake();
  slept.Wait();
  worker.reset();
  SUCCEED();
}

TEST(RunLoopThread, DescriptorSourcesCallBackOnTheWorkerAndAClosedOneOnlyOnce) {
  LRunLoopThread worker;
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::atomic<int> readable{0};
  LCondEvent called;
  const auto id = worker.AddFdSource(fd, POLLIN, [&](short revents) {
    if (revents & POLLIN) {
      uint64_t value;
      EXPECT_EQ(::read(fd, &value, sizeof value), 8);
      ++readable;
    }
    called.Set();
  });
  const uint64_t one = 1;
  ASSERT_EQ(::write(fd, &one, sizeof one), 8);
  called.Wait();
  EXPECT_EQ(readable, 1);
  worker.RemoveFdSource(id);

  // A descriptor closed while registered: reported with POLLNVAL once.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  std::atomic<int> invalid{0};
  worker.AddFdSource(pipe_fds[0], POLLIN, [&](short revents) {
    if (revents & POLLNVAL) ++invalid;
    called.Set();
  });
  {
    LHostLock lock(worker);
    ::close(pipe_fds[0]);
  }
  worker.Wake();
  called.Wait();
  // More turns: the closed descriptor is no longer polled.
  Recorder recorder;
  LCondEvent turned;
  recorder.on_message = [&](const LMessage&) { turned.Set(); };
  LAsyncSignal signal(&recorder, &worker);
  for (int k = 0; k < 3; ++k) {
    signal.Post();
    turned.Wait();
  }
  EXPECT_EQ(invalid, 1);
  ::close(pipe_fds[1]);
  ::close(fd);
}

}  // namespace

}  // namespace run_loop_thread_test
