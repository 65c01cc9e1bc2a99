#include "engine/net/sock_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/lock.h"
#include "foundation/log.h"
#include "foundation/threads/thread.h"

namespace {

constexpr short kReadEvents = POLLIN | POLLERR | POLLHUP | POLLNVAL;
constexpr short kWriteEvents = POLLOUT | POLLERR | POLLHUP | POLLNVAL;
constexpr auto kPollErrorPause = std::chrono::milliseconds(100);  // poll itself failed: do not spin

struct Entry {
  int fd;
  uint64_t serial;  // tells a new registration of a reused descriptor number from the old one
  void* context;
  CSockWatcher::Callback callback;
  bool armed[2];
};

class Watcher {
 public:
  static constexpr size_t kPollSetRoom = 64;

  Watcher() : m_wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // Made here, on the registering thread: the watcher thread builds its
    // poll set without touching the heap while no more descriptors than
    // this wait, so a running show costs it no allocation.
    m_polled.reserve(kPollSetRoom);
    m_polled_serials.reserve(kPollSetRoom);
  }
  ~Watcher() {
    Stop();
    m_thread.Join();
    if (m_wake_fd >= 0) close(m_wake_fd);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  bool Start() {
    return m_wake_fd >= 0 && m_thread.Start([this] { Run(); });
  }
  void Stop() {
    m_stop.store(true, std::memory_order_release);
    Wake();
  }
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wake_fd, &one, sizeof one);
  }
  bool IsCurrent() const { return m_thread.IsCurrent(); }
  bool IsRunning() const { return m_thread.IsRunning(); }

  // Guarded by the global mutex.
  std::vector<Entry> entries;

  Entry* Find(int fd) {
    for (Entry& entry : entries) {
      if (entry.fd == fd) return &entry;
    }
    return nullptr;
  }

 private:
  void Run();
  void ReportReady();
  void BuildPollSet();

  const int m_wake_fd;
  std::atomic<bool> m_stop{false};
  // Watcher thread only.
  std::vector<pollfd> m_polled;
  std::vector<uint64_t> m_polled_serials;
  LThread m_thread;
};

struct Global {
  LMutex mutex;
  std::unique_ptr<Watcher> instance;
  // Watchers whose last descriptor was removed by one of their own callbacks:
  // their thread cannot join itself, so another call joins it later.
  std::vector<std::unique_ptr<Watcher>> retired;
  uint64_t next_serial = 1;
  uint64_t thread_starts = 0;
};

// Never destroyed: a watcher thread may still run while the process exits.
Global& G() {
  static Global* global = new Global;
  return *global;
}

void JoinRetired(Global& g) {
  for (auto it = g.retired.begin(); it != g.retired.end();) {
    if ((*it)->IsCurrent()) {
      ++it;
    } else {
      it = g.retired.erase(it);
    }
  }
}

void Watcher::Run() {
  static std::atomic<bool> priority_logged{false};
  if (!SetCurrentThreadPriority(SCHED_RR, 1) && !priority_logged.exchange(true)) {
    LogLine("socket watcher: real-time priority refused, running at the default policy");
  }
  Global& g = G();
  while (true) {
    {
      LMutexLock lock(g.mutex);
      ReportReady();
      if (m_stop.load(std::memory_order_acquire)) break;
      BuildPollSet();
    }
    const int result = poll(m_polled.data(), m_polled.size(), -1);
    if (result < 0) {
      if (errno != EINTR) std::this_thread::sleep_for(kPollErrorPause);
      for (pollfd& polled : m_polled) polled.revents = 0;
      continue;
    }
    if (m_polled[0].revents) {
      uint64_t count;
      while (read(m_wake_fd, &count, sizeof count) > 0) {
      }
    }
  }
}

// Under the global mutex: calls back every armed entry that the last poll
// reported, for each kind it is armed for, and disarms it.
void Watcher::ReportReady() {
  for (size_t i = 1; i < m_polled.size(); ++i) {
    const short revents = m_polled[i].revents;
    if (!revents) continue;
    for (uint32_t kind : {CSockWatcher::kReadable, CSockWatcher::kWritable}) {
      if (!(revents & (kind == CSockWatcher::kReadable ? kReadEvents : kWriteEvents))) continue;
      // Looked up again for each call: a callback may change the entries.
      Entry* entry = Find(m_polled[i].fd);
      if (!entry || entry->serial != m_polled_serials[i] || !entry->armed[kind]) continue;
      entry->armed[kind] = false;
      entry->callback(entry->context, kind);
    }
  }
  m_polled.clear();
  m_polled_serials.clear();
}

void Watcher::BuildPollSet() {
  m_polled.push_back({m_wake_fd, POLLIN, 0});
  m_polled_serials.push_back(0);
  for (const Entry& entry : entries) {
    const short events = static_cast<short>((entry.armed[CSockWatcher::kReadable] ? POLLIN : 0) |
                                            (entry.armed[CSockWatcher::kWritable] ? POLLOUT : 0));
    if (!events) continue;
    m_polled.push_back({entry.fd, events, 0});
    m_polled_serials.push_back(entry.serial);
  }
}

void SetNonBlocking(int fd, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

}  // namespace

void CSockWatcher::Register(int fd, void* context, Callback callback) {
  if (fd < 0 || !callback) return;
  SetNonBlocking(fd, true);
  Global& g = G();
  LMutexLock lock(g.mutex);
  JoinRetired(g);
  if (!g.instance) {
    auto watcher = std::make_unique<Watcher>();
    if (!watcher->Start()) {
      LogLine("socket watcher: cannot start its thread");
      return;
    }
    ++g.thread_starts;
    g.instance = std::move(watcher);
  }
  const Entry fresh{fd, g.next_serial++, context, callback, {false, false}};
  if (Entry* entry = g.instance->Find(fd)) {
    *entry = fresh;
  } else {
    g.instance->entries.push_back(fresh);
  }
}

void CSockWatcher::Arm(int fd, uint32_t kind) {
  if (kind > kWritable) return;
  Global& g = G();
  LMutexLock lock(g.mutex);
  if (!g.instance) return;
  Entry* entry = g.instance->Find(fd);
  if (!entry || entry->armed[kind]) return;
  entry->armed[kind] = true;
  g.instance->Wake();
}

void CSockWatcher::Unregister(int fd) {
  Global& g = G();
  std::unique_ptr<Watcher> ending;
  {
    LMutexLock lock(g.mutex);
    if (!g.instance) return;
    std::vector<Entry>& entries = g.instance->entries;
    bool found = false;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->fd == fd) {
        entries.erase(it);
        found = true;
        break;
      }
    }
    if (!found) return;
    if (entries.empty()) {
      g.instance->Stop();
      if (g.instance->IsCurrent()) {
        g.retired.push_back(std::move(g.instance));
      } else {
        ending = std::move(g.instance);
      }
    } else {
      g.instance->Wake();
    }
  }
  // Joined outside the mutex: the ending thread may be waiting for it.
  ending.reset();
  SetNonBlocking(fd, false);
}

bool CSockWatcher::IsRunningForTesting() {
  Global& g = G();
  LMutexLock lock(g.mutex);
  return g.instance && g.instance->IsRunning();
}

uint64_t CSockWatcher::ThreadStartsForTesting() {
  Global& g = G();
  LMutexLock lock(g.mutex);
  return g.thread_starts;
}
