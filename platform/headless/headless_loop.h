// The headless main event loop: poll() over an eventfd for wake-ups, a
// timerfd for the wake timers, and the descriptors registered with WatchFd.
// Wake-timer deadlines are kept on platform::MonotonicMs(), so a test that
// installs a ManualClock makes them fire by advancing that clock and running a
// turn without waiting (RunOnce(0)); with the system clock the timerfd,
// re-armed each turn for the earliest deadline, ends the wait.
// A turn: wait, drain the eventfd and the timerfd, run the callbacks of the
// ready descriptors, fire the due wake timers (earliest deadline first, each
// once per turn even when re-armed from a callback), then call the turn
// callback. A callback may run a turn of its own (a modal step); the outer
// turn then calls back no further descriptor, since the nested turn served
// every ready one.
// Threads: Wake and Exit from any thread; everything else on the thread that
// runs the loop.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/event_loop.h"
#include "platform/system/wake_timer_set.h"

namespace platform::headless {

class HeadlessLoop final : public EventLoop {
 public:
  HeadlessLoop();
  // Wake timers still alive become inert: arming them does nothing.
  ~HeadlessLoop() override;

  // False when the eventfd or the timerfd could not be made (descriptor
  // limit): the loop then cannot be woken or cannot sleep until a timer.
  bool IsValid() const noexcept { return m_wake_fd >= 0 && m_timer_fd >= 0; }

  std::unique_ptr<WakeTimer> CreateWakeTimer(std::function<void()> on_fire) override;
  WatchId WatchFd(int fd, short events, FdCallback callback) override;
  void UnwatchFd(WatchId id) override;
  void SetTurnCallback(std::function<void()> callback) override;
  int Run() override;
  void RunOnce(uint32_t max_wait_ms) override;
  void Exit(int code) override;
  void Wake() override;

  // Milliseconds from now (platform::MonotonicMs) to the earliest armed wake
  // timer, 0 when one is overdue; none when no wake timer is armed.
  std::optional<uint64_t> NextWakeDelayMs() const;

 private:
  struct Watch {
    WatchId id;
    int fd;
    short events;
    FdCallback callback;
    bool invalid = false;  // reported POLLNVAL once: left out from then on
  };

  void Turn(int timeout_ms);
  void ArmTimerFd(std::optional<uint64_t> delay_ms);
  void RunReadyWatches();

  const int m_wake_fd;
  const int m_timer_fd;
  std::atomic<bool> m_exit{false};
  std::atomic<int> m_exit_code{0};
  WakeTimerSet m_timers;
  uint64_t m_turns = 0;         // turns begun, nested ones (modal steps) included
  std::vector<Watch> m_watches;
  WatchId m_next_watch = 1;
  std::function<void()> m_turn_callback;
  // The descriptors of the current wait and their results.
  std::vector<pollfd> m_polled;
  std::vector<WatchId> m_polled_ids;
};

}  // namespace platform::headless
