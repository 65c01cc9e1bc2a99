// A condition event: a flag that one thread sets and others wait for.
// Set raises the flag and wakes every waiter. A successful wait leaves the flag
// as the event's kind says: an auto-reset event lowers it again (one waiter
// takes one Set), a manual-reset event keeps it raised. Timed waits run
// against the monotonic clock, so setting the wall clock neither stretches nor
// cuts them short. The waiter may destroy the event as soon as its wait has
// returned true, even while the thread that set it goes on.
// Any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class LCondEvent {
 public:
  enum class Reset { kAuto, kManual };

  explicit LCondEvent(Reset reset = Reset::kAuto) noexcept : m_manual(reset == Reset::kManual) {}
  LCondEvent(const LCondEvent&) = delete;
  LCondEvent& operator=(const LCondEvent&) = delete;

  void Set();
  void Wait();
  // True when the event was (or became) set within `ms` milliseconds; false on
  // time-out. WaitFor(0) never blocks.
  bool WaitFor(uint32_t ms);
  bool IsSet() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_cond;
  bool m_signalled = false;
  const bool m_manual;
};
