/*
 * Sends on two paths that share the last send tick and the remainder: Arrived passes a frame that
 * is due, and the timer sends the held copy of one that came early. The own frame can be out only
 * once, so an expiry that finds it out sets m_waiting, and OwnCameHome restarts the timer.
 */
#include "engine/drivers/regulator_driver.h"

// Starting 1000 ms back lets the first frame pass at once even at rate 1.
CRegDriver::CRegDriver(LHandler* parent, LAsyncHost* host) noexcept
    : CModDriver(parent, host), m_timer(this, host), m_last_send(host->Now() - 1000) {
  m_own.Init(this,
             [](void* context, CDmxFrame&) { static_cast<CRegDriver*>(context)->OwnCameHome(); });
}

CRegDriver::~CRegDriver() {
  LHostLock lock(*m_host);
  StopInput();
  m_own.Withdraw();
  // Stopped last, because both Arrived and OwnCameHome can start the timer.
  m_timer.Stop();
}

void CRegDriver::SetSlotCount(uint32_t slot_count) {
  LHostLock lock(*m_host);
  m_slot_count = slot_count;
}

void CRegDriver::SetRate(uint32_t rate) {
  LHostLock lock(*m_host);
  m_rate = rate;
}

void CRegDriver::Arrived(CDmxFrame& frame) {
  if (frame.StartCode() != 0) {
    PassOn(frame);
    return;
  }
  frame.SetLength(m_slot_count >= CDmxFrame::kMaxSlots ? CDmxFrame::kMaxLength : m_slot_count + 1);
  const uint32_t now = m_host->Now();
  const uint32_t elapsed = now - m_last_send;
  const uint32_t rate = Rate();
  const uint32_t interval = (1000 + m_remainder) / rate;
  if (interval > elapsed) {
    m_held.Assign(frame);
    // A newer frame replaces the held levels but leaves a running timer alone, so steady input
    // cannot postpone the send.
    if (!m_waiting && !m_timer.IsWaiting()) m_timer.Start(interval - elapsed);
    frame.Complete();
    return;
  }
  // This frame is newer than the held one, which must not follow it.
  m_timer.Stop();
  m_waiting = false;
  m_remainder = (1000 + m_remainder) - interval * rate;
  m_last_send = now;
  PassOn(frame);
}

LMessage CRegDriver::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer && in.Is(LAsyncTimer_Expire)) {
    if (m_own_out) {
      m_waiting = true;
      return LMessage::Empty();
    }
    const uint32_t now = m_host->Now();
    const uint32_t rate = Rate();
    const uint32_t interval = (1000 + m_remainder) / rate;
    m_remainder = (1000 + m_remainder) % rate;
    // A slightly late timer keeps the schedule: with interval 10 and last send 500, expiry at 511
    // records 510, but expiry at 525 records 525.
    m_last_send = now - m_last_send > 2 * interval ? now : m_last_send + interval;
    m_own.Assign(m_held);
    m_own_out = true;
    PassOn(m_own);
    return LMessage::Empty();
  }
  return CModDriver::Handle(in);
}

void CRegDriver::OwnCameHome() {
  m_own_out = false;
  if (m_waiting) {
    m_waiting = false;
    m_timer.Start(0);
  }
}
