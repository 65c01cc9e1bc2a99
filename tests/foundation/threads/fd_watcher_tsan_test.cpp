// test-labels: tsan
// Descriptors added, armed and removed from several threads at once; run
// under ThreadSanitizer, which reports any unguarded access.
#include "foundation/threads/fd_watcher.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace fd_watcher_tsan_test {

namespace {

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

}  // namespace fd_watcher_tsan_test
