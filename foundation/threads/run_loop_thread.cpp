#include "foundation/threads/run_loop_thread.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "foundation/log.h"

namespace {

int MakeEventFd() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void Raise(int fd) {
  const uint64_t one = 1;
  // EAGAIN means the counter is already raised: the wake is not lost.
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Drain(int fd) {
  uint64_t count;
  while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

// The next timer is due when the millisecond tick reaches a value `wait_ms`
// ahead; the tick advances on whole milliseconds of CLOCK_MONOTONIC, so the
// sleep ends at that boundary rather than up to a millisecond after it.
const timespec* TimeoutToTick(uint32_t wait_ms, timespec* timeout) {
  int64_t ns = static_cast<int64_t>(wait_ms) * 1000000;
  if (wait_ms > 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    ns -= now.tv_nsec % 1000000;
  }
  timeout->tv_sec = static_cast<time_t>(ns / 1000000000);
  timeout->tv_nsec = static_cast<long>(ns % 1000000000);
  return timeout;
}

}  // namespace

LRunLoopThread::LRunLoopThread(platform::EventLoop* main_loop)
    : m_wake_fd(MakeEventFd()), m_main_fd(MakeEventFd()) {
  if (m_wake_fd < 0 || m_main_fd < 0) {
    LogLine("worker thread: no eventfd available; the engine cannot run");
    return;
  }
  if (main_loop) {
    m_main_loop = main_loop;
    m_main_watch = main_loop->WatchFd(m_main_fd, POLLIN, [this](short) { DeliverOnMainThread(); });
  }
  m_thread.Start([this] { Run(); }, 0);
}

void LRunLoopThread::DisconnectMainLoop() {
  if (m_main_loop) m_main_loop->UnwatchFd(m_main_watch);
  m_main_loop = nullptr;
  m_main_watch = 0;
}

LRunLoopThread::~LRunLoopThread() {
  DisconnectMainLoop();
  m_stop.store(true, std::memory_order_release);
  if (m_wake_fd >= 0) Raise(m_wake_fd);
  m_thread.Join();
  if (m_wake_fd >= 0) ::close(m_wake_fd);
  if (m_main_fd >= 0) ::close(m_main_fd);
}

void LRunLoopThread::Wake() {
  // On the worker itself nothing is needed: its code runs in the descriptor
  // callbacks and the turn, which delivers every signal posted meanwhile,
  // timer handlers' included, and the sleep and the poll set are worked out
  // after it. So a post there costs neither a system call nor a pass of the
  // loop without sleep.
  if (IsWorkerThread()) return;
  if (m_wake_fd >= 0) Raise(m_wake_fd);
}

void LRunLoopThread::RequestMainDelivery() {
  if (!m_main_pending.exchange(true, std::memory_order_acq_rel) && m_main_fd >= 0) {
    Raise(m_main_fd);
  }
}

void LRunLoopThread::DeliverOnMainThread() {
  Drain(m_main_fd);
  // Cleared before delivering: an event posted from here on raises the
  // descriptor again, so none is left waiting.
  m_main_pending.store(false, std::memory_order_release);
  DeliverEvents();
}

LRunLoopThread::SourceId LRunLoopThread::AddFdSource(int fd, short events, FdCallback callback) {
  if (fd < 0) return 0;
  SourceId id;
  {
    LHostLock lock(*this);
    id = m_next_source++;
    m_sources.push_back({id, fd, events, std::move(callback)});
  }
  Wake();
  return id;
}

void LRunLoopThread::SetFdSourceEvents(SourceId id, short events) {
  {
    LHostLock lock(*this);
    auto found = std::find_if(m_sources.begin(), m_sources.end(),
                              [id](const Source& source) { return source.id == id; });
    if (found == m_sources.end() || (found->events == events && !found->invalid)) return;
    found->events = events;
    found->invalid = false;
    // The worker builds its poll set after each turn: a change made on it
    // needs no wake.
    if (IsWorkerThread()) return;
  }
  Wake();
}

void LRunLoopThread::RemoveFdSource(SourceId id) {
  LHostLock lock(*this);
  std::erase_if(m_sources, [id](const Source& source) { return source.id == id; });
  // A poll in progress holds a reference to every file it watches, so a
  // descriptor closed now would stay alive (a bound port or name held) until
  // the poll ends: end it and wait for that, which needs no lock. A result
  // for a removed source is dropped on the next turn.
  if (IsWorkerThread() || !IsRunning()) return;
  const uint64_t started = m_polls_started.load(std::memory_order_acquire);
  if (m_polls_ended.load(std::memory_order_acquire) >= started) return;
  Wake();
  while (m_polls_ended.load(std::memory_order_acquire) < started &&
         !m_stop.load(std::memory_order_acquire)) {
    std::this_thread::yield();
  }
}

void LRunLoopThread::ObserveWaitsForTesting(std::function<void(uint32_t)> observer) {
  LHostLock lock(*this);
  m_wait_observer = std::move(observer);
}

void LRunLoopThread::RunReadySources() {
  // m_polled[0] is the wake descriptor.
  for (size_t k = 1; k < m_polled.size(); ++k) {
    const short revents = m_polled[k].revents;
    if (revents == 0) continue;
    const SourceId id = m_polled_ids[k];
    auto found = std::find_if(m_sources.begin(), m_sources.end(),
                              [id](const Source& source) { return source.id == id; });
    if (found == m_sources.end()) continue;  // removed since the poll
    // A copy: the callback may remove its own source.
    if (revents & POLLNVAL) found->invalid = true;
    FdCallback callback = found->callback;
    callback(revents);
  }
}

void LRunLoopThread::Run() {
  while (!m_stop.load(std::memory_order_acquire)) {
    uint32_t wait;
    {
      LHostLock lock(*this);
      RunReadySources();
      wait = RunTurn();
      m_polls_started.fetch_add(1, std::memory_order_acq_rel);
      m_polled.assign(1, pollfd{m_wake_fd, POLLIN, 0});
      m_polled_ids.assign(1, 0);
      for (const Source& source : m_sources) {
        if (source.invalid) continue;
        m_polled.push_back({source.fd, source.events, 0});
        m_polled_ids.push_back(source.id);
      }
      if (m_wait_observer) m_wait_observer(wait);
    }
    if (m_stop.load(std::memory_order_acquire)) break;
    timespec timeout{};
    const int ready = ::ppoll(m_polled.data(), m_polled.size(),
                              wait >= kForever ? nullptr : TimeoutToTick(wait, &timeout), nullptr);
    m_polls_ended.fetch_add(1, std::memory_order_acq_rel);
    if (ready < 0) {
      for (pollfd& polled : m_polled) polled.revents = 0;
      continue;  // EINTR; anything else shows again on the next turn
    }
    if (m_polled[0].revents & POLLIN) Drain(m_wake_fd);
  }
}
