// test-labels: tsan
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/containers/obj_pool.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace obj_pool_tsan_test {

namespace {

std::atomic<int> g_deleted{0};

struct Holder final : LPooledObj {
  ~Holder() override { ++g_deleted; }
  int payload = 0;
};

// Threads get and release objects of one pool while its owner lets go of it:
// every object is handed to one thread at a time, and the pool goes only
// after the last object has come back.
TEST(ObjPoolThreads, ObjectsComeAndGoOnEveryThread) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  LHandle<LObjPoolOf<Holder>> pool(new LObjPoolOf<Holder>);
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&started, local = pool] {
      ++started;
      for (int round = 0; round < kRounds; ++round) {
        LHandle<Holder> holder = local->Get();
        ASSERT_EQ(holder->RefCount(), 1);
        ++holder->payload;  // a data race here if two threads held one object
      }
    });
  }
  while (started < kThreads) std::this_thread::yield();
  pool.Reset();  // the threads' copies keep it alive
  for (std::thread& thread : threads) thread.join();
  EXPECT_GE(g_deleted, 1);
  EXPECT_LE(g_deleted, kThreads);
}

}  // namespace

}  // namespace obj_pool_tsan_test
