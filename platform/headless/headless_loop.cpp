#include "platform/headless/headless_loop.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

namespace platform::headless {
namespace {

void Drain(int fd) {
  uint64_t count = 0;
  while (read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
  }
}

}  // namespace

HeadlessLoop::HeadlessLoop()
    : m_wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_timer_fd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

HeadlessLoop::~HeadlessLoop() {
  if (m_wake_fd >= 0) close(m_wake_fd);
  if (m_timer_fd >= 0) close(m_timer_fd);
}

std::unique_ptr<WakeTimer> HeadlessLoop::CreateWakeTimer(std::function<void()> on_fire) {
  return m_timers.Create(std::move(on_fire));
}

EventLoop::WatchId HeadlessLoop::WatchFd(int fd, short events, FdCallback callback) {
  if (fd < 0) return 0;
  const WatchId id = m_next_watch++;
  m_watches.push_back(Watch{id, fd, events, std::move(callback)});
  return id;
}

void HeadlessLoop::UnwatchFd(WatchId id) {
  std::erase_if(m_watches, [id](const Watch& watch) { return watch.id == id; });
}

void HeadlessLoop::SetTurnCallback(std::function<void()> callback) {
  m_turn_callback = std::move(callback);
}

int HeadlessLoop::Run() {
  for (;;) {
    Turn(-1);
    if (m_exit.exchange(false)) return m_exit_code.load();
  }
}

void HeadlessLoop::RunOnce(uint32_t max_wait_ms) {
  Turn(static_cast<int>(std::min<uint32_t>(max_wait_ms, WakeTimer::kMaxDelayMs)));
}

void HeadlessLoop::Exit(int code) {
  m_exit_code.store(code);
  m_exit.store(true);
  Wake();
}

void HeadlessLoop::Wake() {
  if (m_wake_fd < 0) return;
  const uint64_t one = 1;
  // A full counter (EAGAIN) already means "wake up".
  [[maybe_unused]] ssize_t written = write(m_wake_fd, &one, sizeof one);
}

std::optional<uint64_t> HeadlessLoop::NextWakeDelayMs() const { return m_timers.NextDelayMs(); }

void HeadlessLoop::ArmTimerFd(std::optional<uint64_t> delay_ms) {
  if (m_timer_fd < 0) return;
  itimerspec desc{};
  if (delay_ms && *delay_ms > 0) {
    desc.it_value.tv_sec = static_cast<time_t>(*delay_ms / 1000);
    desc.it_value.tv_nsec = static_cast<long>(*delay_ms % 1000) * 1000000L;
  }
  // An all-zero value disarms; an overdue timer needs no timerfd (the wait
  // does not block then).
  timerfd_settime(m_timer_fd, 0, &desc, nullptr);
}

void HeadlessLoop::Turn(int timeout_ms) {
  const uint64_t turn = ++m_turns;
  const std::optional<uint64_t> next_wake = NextWakeDelayMs();
  ArmTimerFd(next_wake);
  if (next_wake && *next_wake == 0) timeout_ms = 0;

  m_polled.clear();
  m_polled_ids.clear();
  if (m_wake_fd >= 0) m_polled.push_back(pollfd{m_wake_fd, POLLIN, 0});
  if (m_timer_fd >= 0) m_polled.push_back(pollfd{m_timer_fd, POLLIN, 0});
  const size_t own = m_polled.size();
  for (const Watch& watch : m_watches) {
    if (watch.invalid) continue;
    m_polled.push_back(pollfd{watch.fd, watch.events, 0});
    m_polled_ids.push_back(watch.id);
  }
  int ready = poll(m_polled.data(), m_polled.size(), timeout_ms);
  if (ready < 0) {
    // EINTR (a signal handler ran) or out of memory: nothing is ready; the
    // caller's loop comes round again.
    for (pollfd& polled : m_polled) polled.revents = 0;
  }
  for (size_t i = 0; i < own; ++i) {
    if (m_polled[i].revents & POLLIN) Drain(m_polled[i].fd);
  }
  m_polled.erase(m_polled.begin(), m_polled.begin() + static_cast<std::ptrdiff_t>(own));

  RunReadyWatches();
  m_timers.FireDue(turn);
  if (m_turn_callback) {
    const std::function<void()> callback = m_turn_callback;  // may replace itself
    callback();
  }
}

void HeadlessLoop::RunReadyWatches() {
  const uint64_t turn = m_turns;
  for (size_t i = 0; i < m_polled.size(); ++i) {
    // A callback that ran a turn of its own (a modal step) had every
    // descriptor polled and served again: what is left here is stale.
    if (m_turns != turn) return;
    const short revents = m_polled[i].revents;
    if (revents == 0) continue;
    // The callback may watch or unwatch descriptors: find the watch afresh.
    auto found = std::find_if(m_watches.begin(), m_watches.end(),
                              [id = m_polled_ids[i]](const Watch& w) { return w.id == id; });
    if (found == m_watches.end()) continue;
    if (revents & POLLNVAL) found->invalid = true;
    const FdCallback callback = found->callback;  // may unwatch itself
    callback(revents);
  }
}

}  // namespace platform::headless
