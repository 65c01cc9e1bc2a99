// Helpers of the socket, multiplexer and serial tests: waiting for something
// another thread does, and running a test of this program again in a child
// process (as another user, or as a second running copy).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundation/runtime/message.h"

namespace testutil {

// Generous: these machines stall for up to ~100 ms and run under sanitizers.
inline constexpr auto kPatience = std::chrono::seconds(10);

// Polls `done` until it answers true or the patience runs out. For results
// that another thread or process produces; never used to measure time.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The owner of a port: counts the port's "sent" and "read" messages, which
// arrive on the worker thread, and lets the test wait for a count.
template <const char* kSentEvent, const char* kReadEvent>
class SendReadRecorder : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (in.Is(kSentEvent)) ++m_sent;
    if (in.Is(kReadEvent)) ++m_read;
    m_changed.notify_all();
    return LMessage::Empty();
  }
  int Sent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
  }
  int Read() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_read;
  }
  bool WaitSent(int count) {
    return Wait([&] { return m_sent >= count; });
  }
  bool WaitRead(int count) {
    return Wait([&] { return m_read >= count; });
  }

 private:
  template <typename Pred>
  bool Wait(Pred done) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, done);
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_sent = 0;
  int m_read = 0;
};

// Whether the test runs inside the project's private network namespace.
inline bool InTestNamespace() {
  const char* isolated = std::getenv("QUORVANE_ISOLATED");
  return isolated && std::strcmp(isolated, "1") == 0 && if_nametoindex("lan0") != 0;
}

// The role a child started by StartChild plays, or empty in the parent.
inline std::string ChildRole() {
  const char* role = std::getenv("QUORVANE_TEST_ROLE");
  return role ? role : "";
}

inline constexpr int kCannotSwitchUser = 77;  // the child could not become the other user
inline constexpr int kCannotIsolate = 78;  // the child could not get a network namespace of its own
inline constexpr int kCannotRun = 79;  // the child could not run this program (as the other user)

// Starts this test program again with only `test_filter` and the role in
// QUORVANE_TEST_ROLE; with `uid` >= 0 the child first switches to that user
// (and exits kCannotSwitchUser when it may not); with `own_network` it runs in
// a new network namespace with only lo, up (or exits kCannotIsolate). The
// program is run from a descriptor opened before the switch, so a checkout
// under a folder the other user cannot enter does not matter; a child that
// still cannot run it exits kCannotRun. Answers the child's pid, or -1.
inline pid_t StartChild(const std::string& test_filter, const std::string& role, int uid = -1,
                        bool own_network = false) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = '\0';
  const std::string filter = "--gtest_filter=" + test_filter;
  const std::string role_env = "QUORVANE_TEST_ROLE=" + role;
  std::vector<std::string> env_texts = {role_env};
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "QUORVANE_TEST_ROLE=", 19) != 0) env_texts.push_back(*e);
  }
  std::vector<char*> env;
  for (std::string& text : env_texts) env.push_back(text.data());
  env.push_back(nullptr);
  char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
  const int program = open(self, O_RDONLY | O_CLOEXEC);
  if (program < 0) return -1;
  const pid_t pid = fork();
  if (pid != 0) {
    close(program);
    return pid;
  }
  // Child: only async-signal-safe calls until exec.
  if (own_network) {
    if (unshare(CLONE_NEWNET) != 0) _exit(kCannotIsolate);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::memcpy(request.ifr_name, "lo", 3);
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0) _exit(kCannotIsolate);
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) _exit(kCannotIsolate);
    close(fd);
  }
  if (uid >= 0) {
    if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
        setuid(static_cast<uid_t>(uid)) != 0) {
      _exit(kCannotSwitchUser);
    }
  }
  fexecve(program, argv, env.data());
  _exit(kCannotRun);
}

// Waits for the child; answers its exit code, or 128 + signal.
inline int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Takes every free descriptor of this process under a lowered soft
// RLIMIT_NOFILE, so that the next accept() fails with EMFILE; Release (or the
// destructor) gives them back and restores the limit. Descriptors taken before
// stay usable.
class DescriptorFiller {
 public:
  static constexpr int kHeadroom = 16;  // above the highest descriptor in use

  DescriptorFiller() {
    if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0) return;
    const int probe = dup(0);
    if (probe < 0) return;
    close(probe);
    rlimit lowered = m_saved;
    lowered.rlim_cur = static_cast<rlim_t>(probe + kHeadroom);
    if (lowered.rlim_cur > m_saved.rlim_cur || setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
    m_lowered = true;
    while (true) {
      const int fd = dup(0);
      if (fd < 0) {
        m_full = errno == EMFILE;
        break;
      }
      m_taken.push_back(fd);
    }
  }
  ~DescriptorFiller() { Release(); }
  DescriptorFiller(const DescriptorFiller&) = delete;
  DescriptorFiller& operator=(const DescriptorFiller&) = delete;

  // Whether the table is full, so that a new descriptor fails with EMFILE.
  bool IsFull() const noexcept { return m_full; }
  // Frees one descriptor for the test's own use (the next one it opens).
  void FreeOne() {
    if (m_taken.empty()) return;
    close(m_taken.back());
    m_taken.pop_back();
  }
  void Release() {
    for (int fd : m_taken) close(fd);
    m_taken.clear();
    m_full = false;
    if (m_lowered) setrlimit(RLIMIT_NOFILE, &m_saved);
    m_lowered = false;
  }

 private:
  rlimit m_saved{};
  bool m_lowered = false;
  bool m_full = false;
  std::vector<int> m_taken;
};

// Collects the technician's log lines (from any thread) while it lives.
class LogCapture {
 public:
  LogCapture() {
    SetLogSinkForTesting([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lines.emplace_back(line);
    });
  }
  ~LogCapture() { SetLogSinkForTesting({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

}  // namespace testutil
