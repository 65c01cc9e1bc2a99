// What the Monitor shows, between the worker that delivers frames and the
// main thread that draws them.
//
// The worker calls Arrive with each frame: its slot count goes into the
// statistics; with a hold active the frame is folded into the hold frame
// (maximum: the hold grows to the longer length, missing slots count as 0;
// minimum: the hold shrinks to the shorter length); the frame or the hold is
// then the shown frame. A shown frame equal to the shared frame is dropped;
// otherwise it is copied into the shared frame and, unless a note is already
// pending, Arrive returns true: the caller posts one note to the main thread.
// So frames are never queued: the worker overwrites the shared frame.
//
// The main thread copies the shared frame into its drawn frame (TakeShared
// on the note, Follow on the redraw timer, which also clears the pending flag
// once the display has caught up). Once a second Report sums up the slot
// counts and the frame rate since the last report; when no frame arrived
// and no hold is active, ClearIfIdle cuts the shared frame to its start code
// so every bar falls to zero.
//
// Thread rules: Arrive on the worker; everything else on the main thread.
// Every member takes the feed's own lock, so a report and a frame never
// interleave.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/dmx/dmx_frame.h"

enum class MonitorHold : uint32_t { kNone = 0, kMax = 1, kMin = 2 };

// One status report. any is false when no frame arrived since the last
// report (or the period was empty); the status then says there is no input.
struct SMonitorReport {
  bool any = false;
  uint32_t min_slots = 0;
  uint32_t max_slots = 0;
  uint32_t rate = 0;  // frames per second, rounded
};

class CMonitorFeed {
 public:
  // now: the main thread's millisecond ticks when the report period starts.
  explicit CMonitorFeed(uint32_t now) noexcept : m_last_report(now) {}

  // Worker. True when the caller must post the frame note.
  bool Arrive(const CDmxFrame& frame) noexcept;
  // The same for a frame made from an arriving one (a re-mapped copy): the
  // statistics count `slots`, the arriving frame's slot count.
  bool Arrive(const CDmxFrame& frame, uint32_t slots) noexcept;

  // Main thread: copies the shared frame into drawn.
  void TakeShared(CDmxFrame& drawn) noexcept;
  // Main thread, on the redraw timer: true (and drawn updated) when the shared
  // frame changed since; false clears the pending flag.
  bool Follow(CDmxFrame& drawn) noexcept;
  // Main thread, on the status timer before the report: with no hold and no
  // frame since the last report, cuts the shared frame to length 1 and
  // returns true (the caller then cuts its drawn frame and redraws).
  bool ClearIfIdle() noexcept;
  // Main thread: the statistics since the last report, then a new period.
  // While holding, the smallest and largest slot counts cover the whole hold.
  SMonitorReport Report(uint32_t now, bool holding) noexcept;

  MonitorHold Hold() const noexcept { return m_hold.load(std::memory_order_relaxed); }
  // kNone leaves the hold frame as it is; kMax and kMin also reset it.
  void SetHold(MonitorHold hold, uint32_t now) noexcept;
  // Empties the hold (maximum: no slots; minimum: 512 slots at full) and
  // starts a new statistics period.
  void ResetHold(uint32_t now) noexcept;

 private:
  SMonitorReport ReportLocked(uint32_t now, bool holding) noexcept;

  std::mutex m_lock;
  std::atomic<MonitorHold> m_hold{MonitorHold::kNone};
  CDmxFrame m_hold_frame;
  CDmxFrame m_shared;
  bool m_pending = false;
  uint32_t m_count = 0;
  uint32_t m_min_slots = UINT32_MAX;
  uint32_t m_max_slots = 0;
  uint32_t m_last_report;
};
