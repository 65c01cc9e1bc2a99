// Ticks: the program's 32-bit millisecond clock for main-thread timing.
// A tick is platform::MonotonicMs() truncated to 32 bits, so it wraps about
// every 49.7 days; two ticks are only ever compared by the sign of their
// difference taken as a signed 32-bit value, which stays right across the wrap
// as long as they lie less than 2^31 ms (24.8 days) apart. LTicks has no
// ordering operators on purpose: write (a - b) > 0, or a.IsReachedBy(now).
// Sleeping helpers block the calling thread; they read the same clock.
// Any thread.
#pragma once

#include <cstdint>

struct LTicks {
  uint32_t ms = 0;

  // The current tick.
  static LTicks Now() noexcept;
  // Blocks for `ms` milliseconds of the tick clock, sleeping again after an
  // early wake-up.
  static void Sleep(uint32_t ms);

  // The signed distance from `earlier` to `later`, in milliseconds.
  friend constexpr int32_t operator-(LTicks later, LTicks earlier) noexcept {
    return static_cast<int32_t>(later.ms - earlier.ms);
  }
  constexpr LTicks operator+(uint32_t delay_ms) const noexcept { return {ms + delay_ms}; }
  friend constexpr bool operator==(LTicks, LTicks) noexcept = default;
  // Whether a moment due at this tick has come by `now`.
  constexpr bool IsReachedBy(LTicks now) const noexcept { return now - *this >= 0; }
};

// A span of time that began at a tick.
struct LTickInterval {
  LTicks start;
  uint32_t length_ms = 0;
};

// Sleeps for what is left of the interval, when that is at least 1 ms.
void LDelayUntil(const LTickInterval& interval);
// Sleeps `ms` milliseconds from now.
void LDelay(uint32_t ms);
