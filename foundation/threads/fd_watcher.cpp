#include "foundation/threads/fd_watcher.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "foundation/log.h"

namespace {

constexpr int kWatcherPriority = 99;  // readiness must reach the worker before anything else

// Errors and hang-ups count as readiness in both directions: the owner learns
// of them from its next read or write instead of waiting forever.
constexpr short kFailure = POLLERR | POLLHUP | POLLNVAL;
constexpr short kReadableBits = POLLIN | POLLPRI | kFailure;
constexpr short kWritableBits = POLLOUT | kFailure;

void SetNonBlocking(int fd, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  if (wanted != flags) fcntl(fd, F_SETFL, wanted);
}

LMutex g_shared_mutex;
std::weak_ptr<LFdWatcher> g_shared;  // no owner of its own: the users own the watcher

}  // namespace

std::shared_ptr<LFdWatcher> LFdWatcher::Acquire(LAsyncHost* host) {
  LMutexLock lock(g_shared_mutex);
  std::shared_ptr<LFdWatcher> watcher = g_shared.lock();
  if (!watcher) {
    watcher = std::make_shared<LFdWatcher>(host);
    g_shared = watcher;
  }
  return watcher;
}

LFdWatcher::LFdWatcher(LAsyncHost* host)
    : m_host(host), m_signal(this, host), m_wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (m_wake_fd < 0) {
    LogLine("descriptor watcher: no eventfd available; sockets and serial ports stay silent");
    return;
  }
  LThreadAttr attr;
  attr.SetPolicy(SCHED_RR);
  attr.SetPriority(ClampPriority(SCHED_RR, kWatcherPriority));
  m_thread.Start([this] { Run(); }, attr);
}

LFdWatcher::~LFdWatcher() {
  m_stop.store(true, std::memory_order_release);
  if (m_wake_fd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake_fd, &one, sizeof one);
  }
  m_thread.Join();
  {
    // Under the work lock, so a delivery of the signal in progress on another
    // thread ends first. A delivery on this thread is the one whose callback
    // destroys the watcher: it must stop touching it once the callback returns.
    LHostLock lock(*m_host);
    m_host->CancelSignal(&m_signal);
    if (m_ended_in_callback) *m_ended_in_callback = true;
  }
  if (m_wake_fd >= 0) ::close(m_wake_fd);
  LMutexLock lock(m_mutex);
  m_armed.UnlinkAll();
  m_ready.UnlinkAll();
}

void LFdWatcher::AddFd(int fd, Callback callback) {
  if (fd < 0) return;
  SetNonBlocking(fd, true);
  auto registration = std::make_unique<Registration>();
  for (LFdDirection direction : {LFdDirection::kReadable, LFdDirection::kWritable}) {
    Entry& entry = registration->entries[static_cast<int>(direction)];
    entry.fd = fd;
    entry.direction = direction;
  }
  registration->callback = std::make_shared<const Callback>(std::move(callback));
  LMutexLock lock(m_mutex);
  auto found = m_registered.find(fd);
  if (found != m_registered.end()) {
    for (Entry& entry : found->second->entries) Unlist(entry);
    found->second = std::move(registration);
  } else {
    m_registered.emplace(fd, std::move(registration));
  }
}

void LFdWatcher::Arm(int fd, LFdDirection direction) {
  {
    LMutexLock lock(m_mutex);
    auto found = m_registered.find(fd);
    if (found == m_registered.end()) return;
    Entry& entry = found->second->entries[static_cast<int>(direction)];
    if (entry.state != Entry::State::kIdle) return;
    entry.state = Entry::State::kArmed;
    m_armed.PushFront(&entry);
    m_armed_changed = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_wake_fd, &one, sizeof one);
}

void LFdWatcher::RemoveFd(int fd) {
  bool polled = false;
  {
    LMutexLock lock(m_mutex);
    auto found = m_registered.find(fd);
    if (found == m_registered.end()) return;
    for (Entry& entry : found->second->entries) {
      polled = polled || entry.state == Entry::State::kArmed;
      Unlist(entry);
    }
    m_registered.erase(found);
  }
  // The watcher may still poll the descriptor until its next round; whatever
  // it reports then has no entry and is dropped. Its poll holds the open file
  // until then, so a socket closed next would keep its connection (no FIN
  // for the peer) and its port: it is woken to let go at once.
  if (polled && m_wake_fd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake_fd, &one, sizeof one);
  }
  SetNonBlocking(fd, false);
}

size_t LFdWatcher::PendingCallbacks() {
  LMutexLock lock(m_mutex);
  return m_ready.Count();
}

void LFdWatcher::Unlist(Entry& entry) {
  if (entry.state == Entry::State::kArmed) {
    m_armed.Remove(&entry);
    m_armed_changed = true;
  } else if (entry.state == Entry::State::kReady) {
    m_ready.Remove(&entry);
  }
  entry.state = Entry::State::kIdle;
}

LMessage LFdWatcher::Handle(const LMessage& in) {
  if (in.Origin() == &m_signal && in.Is(LAsyncSignal_X)) {
    RunReadyCallbacks();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

void LFdWatcher::RunReadyCallbacks() {
  bool ended = false;  // set by the destructor when a callback releases the watcher
  m_ended_in_callback = &ended;
  std::unique_lock lock(m_mutex);
  while (auto* entry = static_cast<Entry*>(m_ready.PopFront())) {
    entry->state = Entry::State::kIdle;
    const LFdDirection direction = entry->direction;
    // Held for the call: the callback may remove its own registration.
    std::shared_ptr<const Callback> callback = m_registered.at(entry->fd)->callback;
    lock.unlock();
    (*callback)(direction);
    if (ended) return;
    lock.lock();
  }
  m_ended_in_callback = nullptr;
}

void LFdWatcher::RebuildPollSet() {
  m_polled.assign(1, pollfd{m_wake_fd, POLLIN, 0});
  std::unordered_map<int, size_t> slot_of;
  slot_of.reserve(m_registered.size());
  for (const Entry& entry : m_armed.Items<Entry>()) {
    const short bit = entry.direction == LFdDirection::kReadable ? POLLIN : POLLOUT;
    auto [slot, fresh] = slot_of.try_emplace(entry.fd, m_polled.size());
    if (fresh) {
      m_polled.push_back({entry.fd, bit, 0});
    } else {
      m_polled[slot->second].events |= bit;
    }
  }
}

void LFdWatcher::Run() {
  std::unordered_map<int, short> results;
  std::unique_lock lock(m_mutex);
  while (!m_stop.load(std::memory_order_acquire)) {
    if (m_armed_changed) {
      m_armed_changed = false;
      RebuildPollSet();
    } else if (m_polled.empty()) {
      RebuildPollSet();
    }
    for (pollfd& polled : m_polled) polled.revents = 0;
    lock.unlock();
    const int count = ::poll(m_polled.data(), m_polled.size(), -1);
    lock.lock();
    if (count <= 0) continue;  // EINTR (nothing else is possible with a valid set)
    if (m_polled[0].revents & POLLIN) {
      uint64_t drained;
      [[maybe_unused]] ssize_t n = ::read(m_wake_fd, &drained, sizeof drained);
    }
    results.clear();
    for (size_t k = 1; k < m_polled.size(); ++k) {
      if (m_polled[k].revents) results[m_polled[k].fd] = m_polled[k].revents;
    }
    if (results.empty()) continue;
    // Ready entries leave the armed list in its order (armed last first).
    bool any_ready = false;
    SSLinkList still_armed;
    while (auto* entry = static_cast<Entry*>(m_armed.PopFront())) {
      auto found = results.find(entry->fd);
      const short wanted =
          entry->direction == LFdDirection::kReadable ? kReadableBits : kWritableBits;
      if (found != results.end() && (found->second & wanted)) {
        entry->state = Entry::State::kReady;
        m_ready.PushBack(entry);
        any_ready = true;
      } else {
        still_armed.PushBack(entry);
      }
    }
    still_armed.MoveAllTo(m_armed);
    if (any_ready) {
      m_armed_changed = true;
      lock.unlock();
      m_signal.Post();
      lock.lock();
    }
  }
}
