// The monotonic millisecond clock behind every tick of the program.
// Reads CLOCK_MONOTONIC in milliseconds, truncated to 32 bits by the callers
// that keep ticks; tests install their own source so that time only moves when
// they advance it (and may start it just before the 32-bit wrap).
// Any thread; installing a test source is done before other threads start.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, never going backwards.
uint64_t MonotonicMs();

// Replaces the clock for tests; nullptr restores the system clock.
using ClockSource = uint64_t (*)();
void SetClockSourceForTesting(ClockSource source);

// A clock for tests: starts where it is set and moves only when advanced.
class ManualClock {
 public:
  explicit ManualClock(uint64_t start_ms);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  void Advance(uint64_t ms);
  void Set(uint64_t ms);
  uint64_t Now() const;
};

}  // namespace platform
