/*
 * Checks when the pool reuses a thread and when it adds one, with events that hold jobs at a known
 * point.
 */
#include "foundation/threads/thread_pool.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/threads/cond_event.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace thread_pool_test {

namespace {

TEST(ThreadPool, IdleThreadIsReusedForTheNextJob) {
  LThreadPool pool;
  std::thread::id first_id;
  std::thread::id second_id;
  LCondEvent done;
  ASSERT_TRUE(pool.Run([&] {
    first_id = std::this_thread::get_id();
    done.Set();
  }));
  // The job sets the event before its thread turns idle, hence the loop below: a Run made too
  // early could start a second thread.
  done.Wait();
  while (pool.IdleCount() != 1) std::this_thread::yield();
  ASSERT_TRUE(pool.Run([&] {
    second_id = std::this_thread::get_id();
    done.Set();
  }));
  done.Wait();
  EXPECT_EQ(first_id, second_id);
  EXPECT_NE(first_id, std::this_thread::get_id());
  EXPECT_EQ(pool.ThreadCount(), 1u);
}

TEST(ThreadPool, BusyThreadsMakeNewOnesAndDestroyingThePoolFinishesEveryJob) {
  std::atomic<int> finished{0};
  // Manual reset lets one Set free all four jobs, and it must come before the pool's destructor
  // waits for them.
  LCondEvent release(LCondEvent::Reset::kManual);
  {
    LThreadPool pool;
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(pool.Run([&] {
        release.Wait();
        ++finished;
      }));
    }
    EXPECT_EQ(pool.ThreadCount(), 4u);
    release.Set();
  }
  EXPECT_EQ(finished, 4);
}

}  // namespace

}  // namespace thread_pool_test
