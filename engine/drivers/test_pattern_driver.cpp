/*
 * Runs a loop around one own frame: BuildFrame sends it, OwnCameHome works out the wait, and the
 * timer's expiry in Handle builds the next. With rate 0 the loop ends once no change is left to
 * send.
 */
#include "engine/drivers/test_pattern_driver.h"

#include <algorithm>

CTestDriver::CTestDriver(LHandler* parent, LAsyncHost* host) noexcept
    : CModDriver(parent, host), m_timer(this, host) {
  m_own.Init(this,
             [](void* context, CDmxFrame&) { static_cast<CTestDriver*>(context)->OwnCameHome(); });
}

CTestDriver::~CTestDriver() {
  LHostLock lock(*m_host);
  StopInput();
  m_own.Withdraw();
  m_timer.Stop();
}

void CTestDriver::SetPattern(uint32_t slot_count, uint32_t channel, uint32_t level, uint32_t rate) {
  LHostLock lock(*m_host);
  m_slot_count = slot_count;
  m_channel = channel;
  m_level = level;
  m_rate = rate;
  m_changed = true;
  m_next_due = m_host->Now();
  // If a frame is out, the cleared remainder makes the next step 0 and the due tick is already
  // reached, so the new pattern follows as soon as that frame is home.
  m_remainder = 0;
  BuildFrame();
}

void CTestDriver::BuildFrame() {
  // The flag stays set through the timer wait too, so a change made then goes out at the expiry.
  if (m_frame_out) return;
  m_frame_out = true;
  m_changed = false;
  const uint32_t slots = std::min(m_slot_count, CDmxFrame::kMaxSlots);
  m_own.SetLength(slots + 1);
  m_own.SetStartCode(0);
  const auto level = static_cast<uint8_t>(std::min<uint32_t>(m_level, 255));
  for (uint32_t slot = 1; slot <= slots; ++slot) m_own[slot] = slot == m_channel ? level : 0;
  m_remainder += 1000;
  PassOn(m_own);
}

void CTestDriver::OwnCameHome() {
  if (m_rate == 0) {
    if (m_changed) {
      m_timer.Start(0);
    } else {
      m_frame_out = false;
    }
    return;
  }
  const uint32_t step = m_remainder / m_rate;
  m_remainder %= m_rate;
  // The signed result shows lateness: with due tick 2000 and step 333, coming home at 2050 waits
  // 283 ms, while 2400 gives -67 and restarts the pacing.
  const int32_t delay = static_cast<int32_t>(m_next_due - m_host->Now() + step);
  if (delay < 0) {
    // Late: start again from now rather than send the missed frames.
    m_next_due = m_host->Now();
    m_remainder = 0;
    m_timer.Start(0);
  } else {
    m_next_due += step;
    m_timer.Start(static_cast<uint32_t>(delay));
  }
}

LMessage CTestDriver::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer && in.Is(LAsyncTimer_Expire)) {
    // Cleared first, or BuildFrame would return without sending.
    m_frame_out = false;
    BuildFrame();
    return LMessage::Empty();
  }
  return CModDriver::Handle(in);
}

void CTestDriver::Arrived(CDmxFrame& frame) {
  m_input.Assign(frame);
  frame.Complete();
}
