#include "engine/net/sock_watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sock_watcher_test {

namespace {

constexpr auto kPatience = std::chrono::seconds(10);  // generous: machines here stall for ~100 ms

// Records the callbacks of one descriptor.
struct Probe {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<uint32_t> kinds;

  static void Callback(void* context, uint32_t kind) {
    auto* probe = static_cast<Probe*>(context);
    std::lock_guard<std::mutex> lock(probe->mutex);
    probe->kinds.push_back(kind);
    probe->changed.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kPatience, [&] { return kinds.size() >= count; });
  }
  std::vector<uint32_t> Kinds() {
    std::lock_guard<std::mutex> lock(mutex);
    return kinds;
  }
};

struct SocketPair {
  int fd[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~SocketPair() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
};

TEST(SockWatcher, EachArmGivesOneCallbackOfItsKind) {
  SocketPair pair;
  Probe probe;
  CSockWatcher::Register(pair.fd[0], &probe, &Probe::Callback);
  EXPECT_TRUE(fcntl(pair.fd[0], F_GETFL) & O_NONBLOCK);

  // Not readable yet, so no report can come between the two arms: arming
  // twice before the report still gives one, once data is there.
  CSockWatcher::Arm(pair.fd[0], CSockWatcher::kReadable);
  CSockWatcher::Arm(pair.fd[0], CSockWatcher::kReadable);
  ASSERT_EQ(write(pair.fd[1], "x", 1), 1);
  ASSERT_TRUE(probe.WaitFor(1));

  // Writable at once.
  CSockWatcher::Arm(pair.fd[0], CSockWatcher::kWritable);
  ASSERT_TRUE(probe.WaitFor(2));

  // A third callback of another descriptor proves the watcher went round
  // again without repeating the first two.
  SocketPair other;
  Probe other_probe;
  CSockWatcher::Register(other.fd[0], &other_probe, &Probe::Callback);
  CSockWatcher::Arm(other.fd[0], CSockWatcher::kWritable);
  ASSERT_TRUE(other_probe.WaitFor(1));
  EXPECT_EQ(probe.Kinds(),
            (std::vector<uint32_t>{CSockWatcher::kReadable, CSockWatcher::kWritable}));

  CSockWatcher::Unregister(other.fd[0]);
  CSockWatcher::Unregister(pair.fd[0]);
  EXPECT_FALSE(fcntl(pair.fd[0], F_GETFL) & O_NONBLOCK);
}

TEST(SockWatcher, LastUnregisterStopsTheThreadAndTheNextRegisterStartsOne) {
  SocketPair pair;
  Probe probe;
  const uint64_t starts = CSockWatcher::ThreadStartsForTesting();
  CSockWatcher::Register(pair.fd[0], &probe, &Probe::Callback);
  EXPECT_TRUE(CSockWatcher::IsRunningForTesting());
  EXPECT_EQ(CSockWatcher::ThreadStartsForTesting(), starts + 1);
  CSockWatcher::Unregister(pair.fd[0]);
  EXPECT_FALSE(CSockWatcher::IsRunningForTesting());

  CSockWatcher::Register(pair.fd[0], &probe, &Probe::Callback);
  EXPECT_EQ(CSockWatcher::ThreadStartsForTesting(), starts + 2);
  CSockWatcher::Arm(pair.fd[0], CSockWatcher::kWritable);
  EXPECT_TRUE(probe.WaitFor(1));
  CSockWatcher::Unregister(pair.fd[0]);
}

// The owner of the last descriptor closes it from its own callback; the
// watcher must neither join itself nor stop serving the next registration.
struct SelfRemover {
  int fd;
  Probe done;
  static void Callback(void* context, uint32_t kind) {
    auto* self = static_cast<SelfRemover*>(context);
    CSockWatcher::Unregister(self->fd);
    Probe::Callback(&self->done, kind);
  }
};

TEST(SockWatcher, CallbackMayUnregisterTheLastDescriptor) {
  SocketPair pair;
  SelfRemover remover{pair.fd[0], {}};
  CSockWatcher::Register(pair.fd[0], &remover, &SelfRemover::Callback);
  CSockWatcher::Arm(pair.fd[0], CSockWatcher::kWritable);
  ASSERT_TRUE(remover.done.WaitFor(1));

  SocketPair next;
  Probe probe;
  CSockWatcher::Register(next.fd[0], &probe, &Probe::Callback);
  CSockWatcher::Arm(next.fd[0], CSockWatcher::kWritable);
  EXPECT_TRUE(probe.WaitFor(1));
  CSockWatcher::Unregister(next.fd[0]);
}

TEST(SockWatcher, DescriptorsAbove1024AreReported) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  constexpr rlim_t kHigh = 1500;
  if (limit.rlim_cur <= kHigh) {
    if (limit.rlim_max <= kHigh) GTEST_SKIP() << "descriptor limit too low";
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  SocketPair pair;
  const int high = fcntl(pair.fd[0], F_DUPFD_CLOEXEC, static_cast<int>(kHigh));
  ASSERT_GE(high, 1024);
  Probe probe;
  CSockWatcher::Register(high, &probe, &Probe::Callback);
  CSockWatcher::Arm(high, CSockWatcher::kReadable);
  ASSERT_EQ(write(pair.fd[1], "x", 1), 1);
  EXPECT_TRUE(probe.WaitFor(1));
  CSockWatcher::Unregister(high);
  close(high);
}

TEST(SockWatcher, ClosedDescriptorIsReportedOnceAndNotPolledAgain) {
  SocketPair keep;  // keeps the thread alive between the steps
  Probe keep_probe;
  CSockWatcher::Register(keep.fd[0], &keep_probe, &Probe::Callback);

  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  Probe probe;
  CSockWatcher::Register(fds[0], &probe, &Probe::Callback);
  close(fds[0]);  // closed behind the watcher's back
  close(fds[1]);
  CSockWatcher::Arm(fds[0], CSockWatcher::kReadable);
  ASSERT_TRUE(probe.WaitFor(1));

  CSockWatcher::Arm(keep.fd[0], CSockWatcher::kWritable);
  ASSERT_TRUE(keep_probe.WaitFor(1));
  EXPECT_EQ(probe.Kinds().size(), 1u);
  CSockWatcher::Unregister(fds[0]);
  CSockWatcher::Unregister(keep.fd[0]);
}

}  // namespace

}  // namespace sock_watcher_test
