// The wake timers of one event loop: makes them, keeps their deadlines on
// platform::MonotonicMs() (so a test with a ManualClock fires them by
// advancing that clock), tells the loop how long it may wait, and fires the
// due ones. The loop owns the set; the timers belong to their callers.
// Firing: the timers whose deadline has passed fire earliest deadline first
// (equal deadlines in the order they were armed); a timer fires at most once
// per turn, also when re-armed from a callback (its new arming waits for a
// later turn). Callbacks may create, arm, disarm and destroy timers.
// Timers still alive when the set goes become inert: arming them does nothing.
// Threads: the thread that runs the loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/wake_timer.h"

namespace platform {

class WakeTimerSet {
 public:
  // `on_change` (optional) runs whenever a timer is armed, disarmed or
  // destroyed, so that the loop can re-aim its own wait.
  explicit WakeTimerSet(std::function<void()> on_change = nullptr);
  ~WakeTimerSet();
  WakeTimerSet(const WakeTimerSet&) = delete;
  WakeTimerSet& operator=(const WakeTimerSet&) = delete;

  std::unique_ptr<WakeTimer> Create(std::function<void()> on_fire);

  // Milliseconds from now to the earliest armed timer, 0 when one is
  // overdue; none when no timer is armed.
  std::optional<uint64_t> NextDelayMs() const;

  // Fires the timers due now that have not fired in `turn` yet.
  void FireDue(uint64_t turn);

 private:
  class Timer;
  friend class Timer;

  void Changed() const;
  void Forget(Timer* timer);

  const std::function<void()> m_on_change;
  std::vector<Timer*> m_timers;
  uint64_t m_arm_sequence = 0;  // orders timers with equal deadlines
};

}  // namespace platform
