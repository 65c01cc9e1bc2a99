// test-labels: tsan
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/net/sock_watcher.h"
#include "foundation/threads/cond_event.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sock_watcher_tsan_test {

namespace {

void Ready(void* context, uint32_t) { static_cast<LCondEvent*>(context)->Set(); }

// Several owners register, arm, wait and unregister at once, so the watcher
// thread is started and stopped under them again and again.
TEST(SockWatcherThreads, ConcurrentOwnersStartAndStopTheWatcher) {
  constexpr int kOwners = 4;
  constexpr int kRounds = 200;
  std::atomic<int> failures{0};
  std::vector<std::thread> owners;
  for (int o = 0; o < kOwners; ++o) {
    owners.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
          ++failures;
          return;
        }
        LCondEvent ready;
        CSockWatcher::Register(fds[0], &ready, &Ready);
        CSockWatcher::Arm(fds[0], round % 2 ? CSockWatcher::kWritable : CSockWatcher::kReadable);
        if (round % 2 == 0 && write(fds[1], "x", 1) != 1) ++failures;
        if (!ready.WaitFor(10000)) ++failures;
        CSockWatcher::Unregister(fds[0]);
        close(fds[0]);
        close(fds[1]);
      }
    });
  }
  for (std::thread& owner : owners) owner.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(CSockWatcher::IsRunningForTesting());
}

}  // namespace

}  // namespace sock_watcher_tsan_test
