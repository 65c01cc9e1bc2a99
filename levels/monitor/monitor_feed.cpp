/*
 * Passes levels from a delivering thread to a drawing one through a single shared frame under a
 * lock. Arrive counts the frame, folds it into the hold if one is set and overwrites the shared
 * frame; the pending flag keeps it to one note at a time. TakeShared and Follow copy the shared
 * frame out, and Follow clears the flag once both frames match. ClearIfIdle has to run before
 * Report, which sets the count it tests back to 0.
 */
#include "levels/monitor/monitor_feed.h"

#include <algorithm>

bool CMonitorFeed::Arrive(const CDmxFrame& frame) noexcept { return Arrive(frame, frame.SlotCount()); }

bool CMonitorFeed::Arrive(const CDmxFrame& frame, uint32_t slots) noexcept {
  std::lock_guard guard(m_lock);
  m_min_slots = std::min(m_min_slots, slots);
  m_max_slots = std::max(m_max_slots, slots);
  ++m_count;

  const CDmxFrame* shown = &frame;
  switch (Hold()) {
    case MonitorHold::kMax: {
      const uint32_t length = std::max(m_hold_frame.Length(), frame.Length());
      m_hold_frame.SetLength(length);
      for (uint32_t s = 1; s < length; ++s) {
        const uint8_t incoming = s < frame.Length() ? frame[s] : 0;
        m_hold_frame[s] = std::max(m_hold_frame[s], incoming);
      }
      m_hold_frame.SetStartCode(frame.StartCode());
      shown = &m_hold_frame;
      break;
    }
    case MonitorHold::kMin: {
      const uint32_t length = std::min(m_hold_frame.Length(), frame.Length());
      m_hold_frame.SetLength(length);
      for (uint32_t s = 1; s < length; ++s) m_hold_frame[s] = std::min(m_hold_frame[s], frame[s]);
      m_hold_frame.SetStartCode(frame.StartCode());
      shown = &m_hold_frame;
      break;
    }
    case MonitorHold::kNone:
      break;
  }
  if (shown->Equals(m_shared)) return false;
  m_shared.Assign(*shown);
  // The note already on its way will find the newer levels in the shared frame, so no second one
  // is needed.
  if (m_pending) return false;
  m_pending = true;
  return true;
}

void CMonitorFeed::TakeShared(CDmxFrame& drawn) noexcept {
  std::lock_guard guard(m_lock);
  drawn.Assign(m_shared);
}

bool CMonitorFeed::Follow(CDmxFrame& drawn) noexcept {
  std::lock_guard guard(m_lock);
  // While levels keep changing the flag stays set, so the redraw timer does the work and Arrive
  // asks for no further notes.
  if (drawn.Equals(m_shared)) {
    m_pending = false;
    return false;
  }
  drawn.Assign(m_shared);
  return true;
}

bool CMonitorFeed::ClearIfIdle() noexcept {
  std::lock_guard guard(m_lock);
  if (Hold() != MonitorHold::kNone || m_count != 0) return false;
  m_pending = true;
  m_shared.SetLength(1);
  return true;
}

SMonitorReport CMonitorFeed::Report(uint32_t now, bool holding) noexcept {
  std::lock_guard guard(m_lock);
  return ReportLocked(now, holding);
}

SMonitorReport CMonitorFeed::ReportLocked(uint32_t now, bool holding) noexcept {
  // Ticks wrap; a period is never longer than half their range.
  const int32_t elapsed = static_cast<int32_t>(now - m_last_report);
  m_last_report = now;
  SMonitorReport report;
  if (elapsed <= 0 || m_min_slots > m_max_slots) {
    // Nothing to report, but the count still starts afresh.
    m_count = 0;
    return report;
  }
  report.any = true;
  report.min_slots = m_min_slots;
  report.max_slots = m_max_slots;
  const uint64_t e = static_cast<uint64_t>(elapsed);
  // Adding half the period rounds to nearest: 87 frames in 2000 ms give 88000 / 2000 = 44. The
  // 64-bit product cannot overflow.
  report.rate = static_cast<uint32_t>((uint64_t{m_count} * 1000 + e / 2) / e);
  m_count = 0;
  // During a hold the range is kept, so a period without frames still reports it, with a rate of
  // 0.
  if (!holding) {
    m_min_slots = UINT32_MAX;
    m_max_slots = 0;
  }
  return report;
}

void CMonitorFeed::SetHold(MonitorHold hold, uint32_t now) noexcept {
  // Stored before the reset, which reads the mode to choose the starting frame.
  m_hold.store(hold, std::memory_order_relaxed);
  if (hold != MonitorHold::kNone) ResetHold(now);
}

void CMonitorFeed::ResetHold(uint32_t now) noexcept {
  std::lock_guard guard(m_lock);
  if (Hold() == MonitorHold::kMin) {
    m_hold_frame.SetLength(CDmxFrame::kMaxLength);
    // Starting at full lets the first frame's levels win every minimum.
    for (uint32_t s = 1; s < CDmxFrame::kMaxLength; ++s) m_hold_frame[s] = 255;
  } else if (Hold() == MonitorHold::kMax) {
    m_hold_frame.SetLength(1);
  }
  // A new period: count, smallest and largest start afresh.
  m_min_slots = UINT32_MAX;
  m_max_slots = 0;
  // The lock is already held and is not recursive, hence ReportLocked. With the range just emptied
  // it only restarts the period and the count.
  ReportLocked(now, false);
}
