#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads/cond_event.h"
#include "foundation/threads/fd_watcher.h"
#include "foundation/threads/run_loop_thread.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace fd_watcher_test {

namespace {

struct SocketPair {
  SocketPair() { ok = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0; }
  ~SocketPair() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  SocketPair(SocketPair&& other) noexcept : ok(other.ok) {
    fds[0] = std::exchange(other.fds[0], -1);
    fds[1] = std::exchange(other.fds[1], -1);
  }
  void Send() const { ASSERT_EQ(::write(fds[1], "x", 1), 1); }
  bool ok = false;
  int fds[2] = {-1, -1};
};

using Calls = std::vector<std::pair<int, LFdDirection>>;

// The worker, its watcher and a record of every callback.
class FdWatcherTest : public ::testing::Test {
 protected:
  LFdWatcher::Callback Recording(int fd) {
    return [this, fd](LFdDirection direction) {
      std::lock_guard lock(m_mutex);
      m_calls.emplace_back(fd, direction);
      m_called.Set();
    };
  }
  // Waits until `done` holds for the callbacks made so far.
  template <typename Done>
  Calls WaitUntil(Done done) {
    for (;;) {
      {
        std::lock_guard lock(m_mutex);
        if (done(m_calls)) return m_calls;
      }
      if (!m_called.WaitFor(30000)) return CallsSoFar();
    }
  }
  // Waits until `count` callbacks have been made in all.
  Calls WaitForCalls(size_t count) {
    return WaitUntil([count](const Calls& calls) { return calls.size() >= count; });
  }
  Calls CallsSoFar() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  // Every round before this one has run its callbacks once a fresh readable
  // pair has been reported. The pairs are made up front, so that no fence takes
  // the number of a descriptor a test has closed.
  void Fence() {
    ASSERT_LT(m_next_fence, std::size(m_fences));
    SocketPair& pair = m_fences[m_next_fence++];
    ASSERT_TRUE(pair.ok);
    watcher.AddFd(pair.fds[0], Recording(pair.fds[0]));
    pair.Send();
    watcher.Arm(pair.fds[0], LFdDirection::kReadable);
    const int fd = pair.fds[0];
    const Calls calls = WaitUntil([fd](const Calls& made) {
      return std::any_of(made.begin(), made.end(), [fd](const auto& call) { return call.first == fd; });
    });
    ASSERT_TRUE(std::any_of(calls.begin(), calls.end(), [fd](const auto& call) { return call.first == fd; }));
    watcher.RemoveFd(fd);
  }

  // Declared first, so that they outlive the worker that calls back into them.
  std::mutex m_mutex;
  Calls m_calls;
  LCondEvent m_called;
  SocketPair m_fences[4];
  size_t m_next_fence = 0;

  LRunLoopThread worker;
  LFdWatcher watcher{&worker};
};

TEST_F(FdWatcherTest, ArmingTwiceGivesOneCallback) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok);
  watcher.AddFd(pair.fds[0], Recording(pair.fds[0]));
  pair.Send();
  {
    // Both arms before the callback can run: a callback makes the entry idle,
    // and an arm after it rightly asks for another callback.
    LHostLock lock(worker);
    watcher.Arm(pair.fds[0], LFdDirection::kReadable);
    watcher.Arm(pair.fds[0], LFdDirection::kReadable);
  }
  EXPECT_EQ(WaitForCalls(1), (Calls{{pair.fds[0], LFdDirection::kReadable}}));
  Fence();
  EXPECT_EQ(CallsSoFar().size(), 2u);
  watcher.RemoveFd(pair.fds[0]);
}

TEST_F(FdWatcherTest, BothDirectionsReadyInOneRoundCallBackTheLastArmedFirst) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok);
  const int fd = pair.fds[0];
  watcher.AddFd(fd, Recording(fd));
  // Neither readable nor writable: nothing to read and a full send buffer.
  char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  watcher.Arm(fd, LFdDirection::kReadable);
  watcher.Arm(fd, LFdDirection::kWritable);
  // The peer hangs up: one poll result makes both entries ready.
  ::close(std::exchange(pair.fds[1], -1));
  EXPECT_EQ(WaitForCalls(2),
            (Calls{{fd, LFdDirection::kWritable}, {fd, LFdDirection::kReadable}}));
  watcher.RemoveFd(fd);
}

TEST_F(FdWatcherTest, RemovingAReadyDescriptorDropsItsCallback) {
  SocketPair pair;
  ASSERT_TRUE(pair.ok);
  watcher.AddFd(pair.fds[0], Recording(pair.fds[0]));
  pair.Send();
  {
    // Holding the work lock keeps the worker from running the callbacks.
    LHostLock lock(worker);
    watcher.Arm(pair.fds[0], LFdDirection::kReadable);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (watcher.PendingCallbacks() == 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
    }
    ASSERT_EQ(watcher.PendingCallbacks(), 1u);
    watcher.RemoveFd(pair.fds[0]);
    EXPECT_EQ(watcher.PendingCallbacks(), 0u);
  }
  Fence();
  EXPECT_EQ(CallsSoFar().size(), 1u);  // the fence's own callback only
}

TEST_F(FdWatcherTest, DescriptorClosedBeforeRemovalIsReportedOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  watcher.AddFd(fds[0], Recording(fds[0]));
  watcher.Arm(fds[0], LFdDirection::kReadable);
  const int closed = fds[0];
  {
    LHostLock lock(worker);
    ::close(fds[0]);
  }
  watcher.Arm(fds[1] + 1000, LFdDirection::kReadable);  // unregistered: ignored
  // The fence wakes the watcher, whose next poll meets the closed descriptor.
  Fence();
  Fence();
  Fence();
  size_t reported = 0;
  for (const auto& call : CallsSoFar()) reported += call.first == closed ? 1 : 0;
  EXPECT_EQ(reported, 1u);
  watcher.RemoveFd(closed);
  ::close(fds[1]);
}

TEST_F(FdWatcherTest, ReportsEveryOneOfManyDescriptorsAboveTheSelectLimit) {
  constexpr size_t kPairs = 1500;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 2 * kPairs + 200) {
    rlimit raised = limit;
    raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, 2 * kPairs + 200);
    setrlimit(RLIMIT_NOFILE, &raised);
    getrlimit(RLIMIT_NOFILE, &raised);
    if (raised.rlim_cur < 2 * kPairs + 200) GTEST_SKIP() << "descriptor limit too low";
  }
  std::vector<SocketPair> pairs(kPairs);
  int highest = 0;
  for (const SocketPair& pair : pairs) {
    ASSERT_TRUE(pair.ok);
    highest = std::max(highest, pair.fds[0]);
    watcher.AddFd(pair.fds[0], Recording(pair.fds[0]));
    watcher.Arm(pair.fds[0], LFdDirection::kReadable);
  }
  ASSERT_GT(highest, 1024);
  for (const SocketPair& pair : pairs) pair.Send();
  const Calls calls = WaitForCalls(kPairs);
  ASSERT_EQ(calls.size(), kPairs);
  std::vector<bool> seen(static_cast<size_t>(highest) + 1);
  for (const auto& call : calls) seen[static_cast<size_t>(call.first)] = true;
  for (const SocketPair& pair : pairs) EXPECT_TRUE(seen[static_cast<size_t>(pair.fds[0])]);
  for (const SocketPair& pair : pairs) watcher.RemoveFd(pair.fds[0]);
}

TEST(FdWatcherShared, LastReleaseDestroysTheSharedWatcher) {
  LRunLoopThread worker;
  std::shared_ptr<LFdWatcher> first = LFdWatcher::Acquire(&worker);
  std::shared_ptr<LFdWatcher> second = LFdWatcher::Acquire(&worker);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->IsRunning());
  first.reset();
  second.reset();
  std::shared_ptr<LFdWatcher> fresh = LFdWatcher::Acquire(&worker);
  EXPECT_TRUE(fresh->IsRunning());
}

// A port that closes from its own callback may be the watcher's last user.
TEST(FdWatcherShared, LastReleaseFromInsideACallbackEndsTheWatcherSafely) {
  LRunLoopThread worker;
  SocketPair pair;
  ASSERT_TRUE(pair.ok);
  LCondEvent released;
  std::shared_ptr<LFdWatcher> watcher = LFdWatcher::Acquire(&worker);
  watcher->AddFd(pair.fds[0], [&](LFdDirection) {
    watcher->RemoveFd(pair.fds[0]);
    watcher.reset();
    released.Set();
  });
  pair.Send();
  watcher->Arm(pair.fds[0], LFdDirection::kReadable);
  released.Wait();
  LHostLock lock(worker);  // the delivery that ended the watcher is over
}

}  // namespace

}  // namespace fd_watcher_test
