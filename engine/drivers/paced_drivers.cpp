/*
 * Gives each driver two routes to its callback, Arrived for incoming frames and Turn for frames of
 * its own, joined by the input latch in the turn generator. A declined turn leaves the generator
 * idle, so setters that remove the reason for declining also call Kick.
 */
#include "engine/drivers/paced_drivers.h"

void CCslDriver::SetHold(bool hold) {
  LHostLock lock(*m_host);
  if (hold == m_hold) return;
  m_hold = hold;
  if (!hold) m_turn_gen.Kick();
}

void CCslDriver::SetCallback(void* context, OutputFn callback) {
  LHostLock lock(*m_host);
  m_context = context;
  m_callback = callback;
}

void CCslDriver::GetInputFrame(CDmxFrame& frame) {
  LHostLock lock(*m_host);
  frame.Assign(m_turn_gen.Input());
}

void CCslDriver::Arrived(CDmxFrame& frame) {
  if (frame.StartCode() == 0) {
    // Latched before the callback edits the frame in place, so a later turn starts from the raw
    // input and not from levels already processed once.
    m_turn_gen.LatchInput(frame);
    if (!m_hold && m_callback) m_callback(m_context, frame);
  }
  PassOn(frame);
}

bool CCslDriver::Turn() {
  if (m_hold) return false;
  CDmxFrame& own = OwnFromInput();
  // Without a callback the turn still sends the latched input, so SetCallback has no idle
  // generator to kick.
  if (m_callback) m_callback(m_context, own);
  SendOwn();
  return true;
}

void CMidiDriver::SetCallback(void* context, OutputFn callback) {
  LHostLock lock(*m_host);
  m_context = context;
  m_callback = callback;
  if (callback) m_turn_gen.Kick();
}

void CMidiDriver::Arrived(CDmxFrame& frame) {
  if (frame.StartCode() == 0) {
    m_turn_gen.LatchInput(frame);
    if (m_callback) m_callback(m_context, frame);
  }
  PassOn(frame);
}

bool CMidiDriver::Turn() {
  if (!m_callback) return false;
  CDmxFrame& own = OwnFromInput();
  m_callback(m_context, own);
  SendOwn();
  return true;
}

void CChsDriver::SetHold(bool hold) {
  LHostLock lock(*m_host);
  m_hold = hold;
  if (!hold) m_turn_gen.Kick();
}

void CChsDriver::SetCallback(const Callback& callback) {
  LHostLock lock(*m_host);
  m_callback = callback;
  if (callback.function) m_turn_gen.Kick();
}

void CChsDriver::Arrived(CDmxFrame& frame) {
  if (frame.StartCode() == 0) {
    m_turn_gen.LatchInput(frame);
    if (!m_hold && m_callback.function && m_callback.function(m_callback.context, frame)) {
      frame.Complete();
      return;
    }
  }
  PassOn(frame);
}

bool CChsDriver::Turn() {
  if (m_hold || !m_callback.function) return false;
  CDmxFrame& own = OwnFromInput();
  if (m_callback.function(m_callback.context, own)) {
    // No own frame goes out, so none will come home to end the turn; left pending, the generator
    // would give out no further turns.
    m_turn_gen.TurnDone();
  } else {
    SendOwn();
  }
  return true;
}
