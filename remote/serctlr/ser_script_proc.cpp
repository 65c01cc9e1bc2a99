#include "remote/serctlr/ser_script_proc.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/threads/async.h"
#include "platform/system/clock.h"

extern char** environ;

namespace {

constexpr int kPollSliceMs = 10;  // how often a child without a pidfd is looked at

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

// Reaps the child if it has ended; true then.
bool Reaped(pid_t pid) {
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno == EINTR) continue;
    return got < 0;  // ECHILD: nothing left to wait for
  }
}

}  // namespace

CSerScriptProc::CSerScriptProc(LAsyncSignal* ended) : m_ended(ended) {
  m_stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_waiter.Start([this] { WaitLoop(); });
}

CSerScriptProc::~CSerScriptProc() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake_cond.notify_all();
  if (m_stop_fd >= 0) {
    const uint64_t one = 1;
    (void)!write(m_stop_fd, &one, sizeof one);
  }
  m_waiter.Join();
  const pid_t child = m_child;
  if (child > 0) {
    kill(child, SIGTERM);
    const uint64_t start = platform::MonotonicMs();
    while (!Reaped(child)) {
      if (platform::MonotonicMs() - start >= kGraceMs) {
        kill(child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      poll(nullptr, 0, kPollSliceMs);
    }
  }
  if (m_stop_fd >= 0) close(m_stop_fd);
}

pid_t CSerScriptProc::Child() const {
  std::lock_guard lock(m_mutex);
  return m_child;
}

int CSerScriptProc::Launch(const std::string& path, const std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // The application blocks its stop signals in every thread (it reads them
  // through a signalfd); the script starts with none blocked, so that the
  // SIGTERM that ends it is heard.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int result = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return result;
  errno = 0;
  const int own = getpriority(PRIO_PROCESS, 0);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(pid), own - 1);  // refused unless privileged
  {
    std::lock_guard lock(m_mutex);
    m_child = pid;
  }
  m_wake_cond.notify_all();
  return 0;
}

bool CSerScriptProc::WaitForChild(pid_t pid) {
  const int pidfd = OpenPidFd(pid);
  for (;;) {
    pollfd fds[2] = {{m_stop_fd, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const int count = pidfd >= 0 ? 2 : 1;
    const int ready = poll(fds, static_cast<nfds_t>(count), pidfd >= 0 ? -1 : kPollSliceMs);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;  // stopping: the destructor takes over the child
    if ((pidfd < 0 || fds[1].revents != 0) && Reaped(pid)) {
      if (pidfd >= 0) close(pidfd);
      return true;
    }
  }
  if (pidfd >= 0) close(pidfd);
  return false;
}

void CSerScriptProc::WaitLoop() {
  for (;;) {
    pid_t pid = 0;
    {
      std::unique_lock lock(m_mutex);
      m_wake_cond.wait(lock, [&] { return m_stop || m_child > 0; });
      if (m_stop) return;
      pid = m_child;
    }
    if (!WaitForChild(pid)) return;
    // Posted under the lock: whoever sees no child also finds the end
    // signalled, never a moment before it.
    std::lock_guard lock(m_mutex);
    m_child = 0;
    m_ended->Post();
  }
}
