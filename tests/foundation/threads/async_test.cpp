#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "foundation/threads/cond_event.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/clock.h"
#include "platform/headless/headless_loop.h"

namespace {

// A host whose turns the test runs itself, on its own thread.
class ManualHost final : public LAsyncHost {
 public:
  void Wake() override { ++wakes; }
  void RequestMainDelivery() override { ++delivery_requests; }
  int wakes = 0;
  int delivery_requests = 0;
};

// Records what reaches it, and may act from inside a handler.
class Recorder : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LAsyncSignal_X) || in.Is(LAsyncTimer_Expire) || in.Is(LAsyncEvent_Note) ||
        in.Is("Test_Done")) {
      seen.push_back(in.Origin());
      if (on_message) on_message(in);
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  std::vector<LHandler*> seen;
  std::function<void(const LMessage&)> on_message;
};

TEST(AsyncSignal, RepeatedPostsBeforeATurnGiveOneDelivery) {
  ManualHost host;
  Recorder recorder;
  LAsyncSignal signal(&recorder, &host);
  signal.Post();
  signal.Post();
  EXPECT_TRUE(signal.IsQueued());
  EXPECT_EQ(host.wakes, 1);
  host.RunTurn();
  EXPECT_EQ(recorder.seen.size(), 1u);
  EXPECT_FALSE(signal.IsQueued());
  host.RunTurn();
  EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(AsyncSignal, PostFromItsOwnHandlerIsDeliveredInTheSameTurn) {
  ManualHost host;
  Recorder recorder;
  LAsyncSignal signal(&recorder, &host);
  recorder.on_message = [&](const LMessage&) {
    if (recorder.seen.size() == 1) signal.Post();
  };
  signal.Post();
  host.RunTurn();
  EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST(AsyncSignal, DestroyedSignalIsNeverDelivered) {
  ManualHost host;
  Recorder recorder;
  LAsyncSignal kept(&recorder, &host);
  {
    LAsyncSignal dropped(&recorder, &host);
    dropped.Post();
    kept.Post();
  }
  host.RunTurn();
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0], &kept);
}

TEST(AsyncCompletion, CompletionOnAnotherThreadBecomesTheNamedMessageOnTheHost) {
  ManualHost host;
  Recorder recorder;
  LAsyncCompletion completion(&recorder, &host, "Test_Done");
  std::thread([&] {
    completion.Complete();
    completion.Complete();
  }).join();
  host.RunTurn();
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0], &completion);
}

class AsyncTimerTest : public ::testing::Test {
 protected:
  platform::ManualClock clock{0xFFFFFFFFull - 40};  // the tick wraps during the test
  ManualHost host;
  Recorder recorder;
};

TEST_F(AsyncTimerTest, TimersFireInDueOrderAcrossTheTickWrap) {
  LAsyncTimer a(&recorder, &host);
  LAsyncTimer b(&recorder, &host);
  LAsyncTimer c(&recorder, &host);
  EXPECT_EQ(host.TimeToNextTimer(), LAsyncHost::kForever);
  a.Start(100);
  b.Start(50);
  c.Start(100);
  EXPECT_EQ(host.TimeToNextTimer(), 50u);
  clock.Advance(49);
  EXPECT_EQ(host.RunTurn(), 1u);
  EXPECT_TRUE(recorder.seen.empty());
  clock.Advance(1);
  EXPECT_EQ(host.RunTurn(), 50u);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&b}));
  clock.Advance(70);  // late: both fire in the same turn, in their order
  EXPECT_EQ(host.RunTurn(), LAsyncHost::kForever);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&b, &a, &c}));
}

TEST_F(AsyncTimerTest, OnlyATimerThatBecomesFirstWakesTheHost) {
  LAsyncTimer late(&recorder, &host);
  LAsyncTimer later(&recorder, &host);
  LAsyncTimer early(&recorder, &host);
  late.Start(500);
  EXPECT_EQ(host.wakes, 1);
  later.Start(800);
  EXPECT_EQ(host.wakes, 1);
  early.Start(100);
  EXPECT_EQ(host.wakes, 2);
  EXPECT_EQ(host.TimeToNextTimer(), 100u);
  early.Stop();
  EXPECT_EQ(host.TimeToNextTimer(), 500u);
}

TEST_F(AsyncTimerTest, HandlersRestartAndStopTimersOfTheSameBatch) {
  LAsyncTimer periodic(&recorder, &host);
  LAsyncTimer stopped(&recorder, &host);
  recorder.on_message = [&](const LMessage& in) {
    if (in.Origin() == &periodic) {
      periodic.Start(0);  // waits for the next turn, even at delay 0
      stopped.Stop();
    }
  };
  periodic.Start(10);
  stopped.Start(10);
  clock.Advance(10);
  EXPECT_EQ(host.RunTurn(), 0u);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&periodic}));
  host.RunTurn();
  EXPECT_EQ(recorder.seen.size(), 2u);
  EXPECT_FALSE(stopped.IsWaiting());
  EXPECT_TRUE(periodic.IsWaiting());
}

// Events for the main thread, with the main loop on the headless backend.
struct MainRig {
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
};

TEST(AsyncEvent, PostsBeforeDeliveryGiveOneNoteAndAPostAfterItAnother) {
  MainRig rig;
  ManualHost host;
  Recorder recorder;
  LAsyncEvent event(&recorder, &host);
  {
    LHostLock lock(host);
    event.Post();
    event.Post();
    event.Post();
  }
  EXPECT_EQ(host.delivery_requests, 1);
  host.DeliverEvents();
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&event}));
  EXPECT_FALSE(event.IsPending());
  event.Post();
  host.DeliverEvents();
  EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST(AsyncEvent, CancelledEventIsNotNotedAndCanBePostedAgain) {
  MainRig rig;
  ManualHost host;
  Recorder recorder;
  LAsyncEvent event(&recorder, &host);
  event.Post();
  event.Cancel();
  host.DeliverEvents();
  EXPECT_TRUE(recorder.seen.empty());
  event.Post();
  EXPECT_TRUE(event.IsPending());
  host.DeliverEvents();
  EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(AsyncEvent, WorkerEventReachesTheMainThreadThroughItsLoop) {
  MainRig rig;
  LRunLoopThread worker(&rig.events);
  Recorder on_main;
  LAsyncEvent event(&on_main, &worker);
  Recorder on_worker;
  on_worker.on_message = [&](const LMessage&) { event.Post(); };
  LAsyncSignal signal(&on_worker, &worker);
  const std::thread::id main_id = std::this_thread::get_id();
  std::thread::id noted_on;
  on_main.on_message = [&](const LMessage&) { noted_on = std::this_thread::get_id(); };
  signal.Post();
  for (int turn = 0; turn < 100 && on_main.seen.empty(); ++turn) rig.events.RunOnce(1000);
  EXPECT_EQ(on_main.seen, (std::vector<LHandler*>{&event}));
  EXPECT_EQ(noted_on, main_id);
  worker.DisconnectMainLoop();
}

// The worker thread itself.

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
