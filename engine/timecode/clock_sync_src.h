// The system clock as a sync source: the local time of day (the system time
// zone) in hundredths of a second, as a time at rate 100.
// It runs only while someone listens: the first listener arms a worker timer
// at once, the last one to leave stops it. Each expiry reads the time of day,
// stores it and notifies the listeners when it differs from the stored time,
// and re-arms for 500 ms, so listeners hear it at most twice a second.
// Threads: listeners are added and removed on any thread (under the work
// lock); the timer fires, and the listeners are called, on the worker.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/timecode/sync_source.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"

class CClockSyncSrc final : public CSyncSource, public LHandler {
 public:
  static constexpr uint32_t kIntervalMs = 500;  // time between two readings of the clock

  // Answers the time of day at rate 100.
  using TimeOfDayFn = std::function<CTimeValue()>;

  // Reads the system's local time of day; a test hands in its own reader.
  explicit CClockSyncSrc(LAsyncHost* host, TimeOfDayFn time_of_day = LocalTimeOfDay);
  ~CClockSyncSrc() override;

  void AddListener(void* context, Listener callback) override;
  void RemoveListener(void* context, Listener callback) override;

  // The local time of day now (CLOCK_REALTIME in the system time zone):
  // hours, minutes, seconds and hundredths (the fraction of the second
  // rounded down).
  static CTimeValue LocalTimeOfDay();

  LMessage Handle(const LMessage& in) override;

 private:
  const TimeOfDayFn m_time_of_day;
  LAsyncTimer m_timer;
};
