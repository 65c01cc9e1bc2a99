#include "engine/drivers/turn_gen.h"

CPlomTurnGen::CPlomTurnGen(LHandler* owner, LAsyncHost* host) noexcept
    : LHandler(owner), m_host(host), m_timer(this, host) {}

CPlomTurnGen::~CPlomTurnGen() { Stop(); }

void CPlomTurnGen::Start() {
  LHostLock lock(*m_host);
  m_timer.Start(kTurnMs);
}

void CPlomTurnGen::Stop() {
  LHostLock lock(*m_host);
  m_timer.Stop();
}

void CPlomTurnGen::Kick() {
  if (!m_armed && !m_pending) m_timer.Start(kTurnMs);
}

void CPlomTurnGen::LatchInput(const CDmxFrame& frame) {
  if (frame.StartCode() != 0) return;
  m_latch.Assign(frame);
  m_latch_tick = m_host->Now();
  m_armed = true;
  m_timer.Start(kInputWaitMs);
}

void CPlomTurnGen::TurnDone() {
  m_pending = false;
  if (!m_armed) m_timer.Start(kTurnMs);
}

CDmxFrame& CPlomTurnGen::Input() {
  // The latch tick always lies in the past, so a negative age means that more
  // than 2^31 ms went by without a look (a driver held for weeks): that input
  // is stale too, not fresh.
  const auto age = static_cast<int32_t>(m_host->Now() - m_latch_tick);
  if (m_latch.Length() > 1 && (age < 0 || age >= int32_t{kInputAgeMs})) m_latch.SetLength(0);
  return m_latch;
}

LMessage CPlomTurnGen::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer && in.Is(LAsyncTimer_Expire)) {
    m_armed = false;
    if (m_pending) return LMessage::Empty();
    m_pending = true;
    return {CPlomTurnGen_Gen, this, Parent()};
  }
  if (in.Origin() == this && in.Is(CPlomTurnGen_Gen)) {
    // The owner declined the turn, or nobody took it: stay idle until kicked.
    m_pending = false;
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
