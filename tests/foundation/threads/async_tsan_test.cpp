// test-labels: tsan
// Signals posted from many threads at once while the main thread moves timers
// under the work lock; run under ThreadSanitizer, which reports any unguarded
// access.
#include "foundation/threads/async.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace async_tsan_test {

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

}  // namespace

}  // namespace async_tsan_test
