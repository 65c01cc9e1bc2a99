// The main-thread wake timer: one platform timer that the main loop re-arms for
// the earliest moment one of its own timers may fire.
// Arming replaces any earlier arming; when the armed delay has passed, the
// platform's event loop calls the timer's callback once, on the main thread,
// and the timer stays disarmed until it is armed again (the callback itself
// may re-arm it). A delay of 0x7fffffff ms (about 24.8 days) is the longest
// and stands for "no timer waiting".
// Main thread only; the event loop that made the timer must outlive it.
#pragma once

#include <cstdint>

namespace platform {

class WakeTimer {
 public:
  static constexpr uint32_t kMaxDelayMs = 0x7fffffffu;  // longer delays are cut to this

  WakeTimer() = default;
  virtual ~WakeTimer() = default;
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // Fires the callback once, `delay_ms` from now (at most kMaxDelayMs).
  virtual void Arm(uint32_t delay_ms) = 0;
  // The callback will not run until the timer is armed again.
  virtual void Disarm() = 0;
  virtual bool IsArmed() const = 0;
};

}  // namespace platform
