// test-labels: tsan
// Jobs handed to the pool from many threads at once; run under
// ThreadSanitizer, which reports any unguarded access.
#include "foundation/threads/thread_pool.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace thread_pool_tsan_test {

namespace {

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

}  // namespace

}  // namespace thread_pool_tsan_test
