// test-labels: tsan
// Many threads at once against the worker, the watcher and the thread pool;
// run under ThreadSanitizer, which reports any unguarded access.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads/async.h"
#include "foundation/threads/cond_event.h"
#include "foundation/threads/fd_watcher.h"
#include "foundation/threads/run_loop_thread.h"
#include "foundation/threads/thread_pool.h"

namespace {

// Each poster publishes how many posts it has made before every post; the
// handler records the figure it sees. A delivery after the last post must see
// the final figure, and no post may be delivered twice.
class Counted : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncSignal_X)) return LHandler::Handle(in);
    ++deliveries;
    seen = published.load(std::memory_order_relaxed);
    if (seen == target) done.Set();
    return LMessage::Empty();
  }
  std::atomic<uint64_t> published{0};
  uint64_t seen = 0;  // worker only
  uint64_t deliveries = 0;
  uint64_t target = 0;
  LCondEvent done;
};

TEST(RuntimeStress, SignalsFromFourThreadsAreDeliveredAtLeastOnceAfterTheLastPost) {
  constexpr int kThreads = 4;
  constexpr uint64_t kPosts = 250000;
  LRunLoopThread worker;
  Counted counted[kThreads];
  std::vector<std::unique_ptr<LAsyncSignal>> signals;
  for (Counted& c : counted) {
    c.target = kPosts;
    signals.push_back(std::make_unique<LAsyncSignal>(&c, &worker));
  }
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (uint64_t k = 1; k <= kPosts; ++k) {
        counted[t].published.store(k, std::memory_order_relaxed);
        signals[t]->Post();
      }
    });
  }
  // Meanwhile the main thread takes the work lock and moves timers.
  LAsyncTimer timer(nullptr, &worker);
  for (int k = 0; k < 2000; ++k) {
    LHostLock lock(worker);
    timer.Start(1000 + k);
    if (k % 2) timer.Stop();
  }
  timer.Stop();
  for (std::thread& poster : posters) poster.join();
  for (Counted& c : counted) c.done.Wait();
  LHostLock lock(worker);
  for (const Counted& c : counted) {
    EXPECT_EQ(c.seen, kPosts);
    EXPECT_LE(c.deliveries, kPosts);
    EXPECT_GE(c.deliveries, 1u);
  }
}

// A completion event is often a local of the waiter, gone as soon as its wait
// returns: the thread that set it must be done with it by then.
TEST(RuntimeStress, EventMayBeDestroyedOnceItsWaitReturns) {
  for (int round = 0; round < 200; ++round) {
    auto done = std::make_unique<LCondEvent>();
    std::thread setter([event = done.get()] { event->Set(); });
    done->Wait();
    done.reset();
    setter.join();
  }
}

// A handler on the worker asks whether it runs on the worker while the host
// is being destroyed.
class AsksForItsThread : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncSignal_X)) return LHandler::Handle(in);
    signal.reset();  // clients go before their host
    entered.Set();
    while (!destroying.load(std::memory_order_acquire)) {
    }
    for (int k = 0; k < 10000; ++k) always_on_worker = always_on_worker && worker->IsWorkerThread();
    return LMessage::Empty();
  }
  LRunLoopThread* worker = nullptr;
  std::unique_ptr<LAsyncSignal> signal;
  LCondEvent entered;
  std::atomic<bool> destroying{false};
  bool always_on_worker = true;
};

TEST(RuntimeStress, WorkerKnowsItselfWhileItsHostIsDestroyed) {
  AsksForItsThread asker;
  auto worker = std::make_unique<LRunLoopThread>();
  asker.worker = worker.get();
  asker.signal = std::make_unique<LAsyncSignal>(&asker, worker.get());
  asker.signal->Post();
  asker.entered.Wait();
  asker.destroying.store(true, std::memory_order_release);
  worker.reset();
  EXPECT_TRUE(asker.always_on_worker);
}

TEST(RuntimeStress, PoolRunsEveryJobHandedOutFromManyThreads) {
  std::atomic<int> ran{0};
  {
    LThreadPool pool;
    std::vector<std::thread> givers;
    for (int t = 0; t < 6; ++t) {
      givers.emplace_back([&] {
        for (int k = 0; k < 500; ++k) ASSERT_TRUE(pool.Run([&] { ++ran; }));
      });
    }
    for (std::thread& giver : givers) giver.join();
  }
  EXPECT_EQ(ran, 3000);
}

TEST(RuntimeStress, WatcherServesArmsAndRemovalsFromSeveralThreads) {
  LRunLoopThread worker;
  LFdWatcher watcher(&worker);
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::atomic<int> callbacks{0};
  std::vector<std::thread> owners;
  for (int t = 0; t < kThreads; ++t) {
    owners.emplace_back([&] {
      int fds[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
      for (int round = 0; round < kRounds; ++round) {
        LCondEvent called;
        watcher.AddFd(fds[0], [&](LFdDirection direction) {
          char byte;
          if (direction == LFdDirection::kReadable) {
            while (::read(fds[0], &byte, 1) == 1) {
            }
          }
          ++callbacks;
          called.Set();
        });
        ASSERT_EQ(::write(fds[1], "x", 1), 1);
        watcher.Arm(fds[0], LFdDirection::kReadable);
        watcher.Arm(fds[0], LFdDirection::kWritable);
        called.Wait();
        LHostLock lock(worker);  // no callback for this round runs after this
        watcher.RemoveFd(fds[0]);
      }
      ::close(fds[0]);
      ::close(fds[1]);
    });
  }
  for (std::thread& owner : owners) owner.join();
  EXPECT_GE(callbacks, kThreads * kRounds);
}

}  // namespace
