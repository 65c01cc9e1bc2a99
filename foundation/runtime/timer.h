// Main-thread timers: a small handler, usually a member of the object that
// wants the time, which sends "LTimer_Expire" (origin the timer, receiver its
// owner) when it is due and its mode lets it fire.
// Started timers wait in one process-wide due queue ordered by due tick
// (equal ticks in start order): a binary heap, so starting, stopping and
// expiring cost O(log n) in any order. A due timer whose mode holds it back (a modal handler
// or modal window that does not contain its owner, or the application being
// inactive) moves to the held list, whose timers fire, in order, as soon as
// they may, before any timer of the due list. The main loop (main_loop.h)
// runs them from one platform wake timer. Every timer is one-shot: an owner
// that wants repeated expiry starts its timer again from its handler; a timer
// started while the timers run waits for the next run.
// Modes (0..7): value 1 holds the timer while a modal handler, or with none a
// modal window, is up that does not contain the owner; value 2 holds it while
// the application is inactive; value 4 alone behaves like 1 under a modal
// window but fires under a modal handler (modes 5 to 7 fire as 1 to 3).
// Main thread only: the lists are not locked.
#pragma once

#include <cstdint>

#include "foundation/containers/link_list.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/ticks.h"

QV_EVENT(LTimer_Expire);

// Timer modes; they combine (kTimerModalAware | kTimerWhileActive == 3).
constexpr uint32_t kTimerAlways = 0;
constexpr uint32_t kTimerModalAware = 1;   // held by a modal that does not contain the owner
constexpr uint32_t kTimerWhileActive = 2;  // held while the application is inactive
constexpr uint32_t kTimerModalWindowAware = 4;  // held only by a modal window

// The frame of one run of the timers: the tick and the count of starts when it
// began. Timers started after that wait for the next run, so a handler that
// restarts its timer with delay 0 cannot keep a run going for ever.
struct LTimerRun {
  LTicks now;
  uint64_t starts = 0;
  static LTimerRun Begin() noexcept;
};

class LTimer : public LHandler, public SSLink {
 public:
  static constexpr uint32_t kNoTimerMs = 0x7fffffffu;  // TimeToNext with nothing waiting
  // Due ticks compare by signed difference, so two of them must lie less
  // than 2^31 ms apart: with at most 2^30 ms ahead (about 12 days), a timer
  // started with the longest delay still sorts after one that is overdue.
  static constexpr uint32_t kMaxDelayMs = 0x3fffffffu;

  // A stopped timer whose messages go to `owner`.
  explicit LTimer(LHandler* owner) noexcept : LHandler(owner) {}
  ~LTimer() override;

  // (Re)starts the timer: due `delay_ms` from now (at most kMaxDelayMs), with
  // the given mode (only its low three bits count). Then asks the main loop,
  // if there is one, to re-arm its wake-up. Never fires inside Start. False
  // only when memory runs out; the timer is stopped then.
  bool Start(uint32_t delay_ms, uint32_t mode = kTimerAlways);
  void Stop() noexcept;

  bool IsWaiting() const noexcept { return m_queue_index != kNotQueued; }
  bool IsHeld() const noexcept { return IsLinked(); }
  bool IsStopped() const noexcept { return !IsWaiting() && !IsHeld(); }
  uint32_t Mode() const noexcept { return m_mode; }
  LTicks Due() const noexcept { return m_due; }

  // The mode rule. `top` is the top of the main loop's handler stack (or
  // null), `modal` the frontmost modal window (or null), `active` whether the
  // application is the active one.
  static bool MayFire(const LTimer& timer, const LHandler* top, const LHandler* modal,
                      bool active) noexcept;
  // 0 when a held timer may fire; kNoTimerMs when nothing waits; else the
  // milliseconds until the first timer of the due queue (0 when overdue),
  // whatever its mode.
  static uint32_t TimeToNext(const LHandler* top, const LHandler* modal, bool active) noexcept;
  // Takes the next timer that is due and may fire in this run off the lists
  // and answers its "LTimer_Expire" message; the empty message when none.
  // Due timers that may not fire move to the held list on the way.
  // Held timers come first, in the order they were held.
  static LMessage NextDue(const LTimerRun& run, const LHandler* top, const LHandler* modal,
                          bool active) noexcept;

 private:
  struct Queues;
  static Queues& TheQueues();
  static constexpr uint32_t kNotQueued = UINT32_MAX;

  LMessage ExpireMessage() noexcept;

  LTicks m_due;
  uint64_t m_start = 0;  // the process-wide count of starts when this one was started
  uint32_t m_mode = kTimerAlways;
  uint32_t m_queue_index = kNotQueued;  // place in the due queue; the held list links it
};
