/*
 * Handles each frame within the Arrived call and hands it on with PassOn, without a timer or a
 * frame of its own. Setters take the host's lock, so settings do not change in the middle of a
 * frame. The destructors stop the input themselves, while the members that Arrived reads still
 * exist.
 */
#include "engine/drivers/pass_drivers.h"

#include <algorithm>

CMonDriver::~CMonDriver() {
  LHostLock lock(*m_host);
  StopInput();
}

bool CMonDriver::AddListener(const Listeners::Entry& listener) {
  LHostLock lock(*m_host);
  return m_listeners.Add(listener);
}

void CMonDriver::RemoveListener(const Listeners::Entry& listener) {
  LHostLock lock(*m_host);
  m_listeners.Remove(listener);
}

void CMonDriver::SetAllStartCodes(bool all) {
  LHostLock lock(*m_host);
  m_all_start_codes = all;
}

void CMonDriver::Arrived(CDmxFrame& frame) {
  if (frame.StartCode() == 0 || m_all_start_codes) {
    LArrayCursor<OutputFn> cursor(m_listeners);
    Listeners::Entry listener;
    while (cursor.Next(listener)) listener.callback(listener.context, frame);
  }
  PassOn(frame);
}

CSerCtlDriver::~CSerCtlDriver() {
  LHostLock lock(*m_host);
  StopInput();
}

uint8_t CAttDriver::Attenuate(uint8_t level, uint16_t master, uint16_t gain) noexcept {
  // Master and gain of 256 leave a level unchanged. With master 256 and level 200, gain 128 gives
  // 6553600 >> 16 = 100, and gain 512 gives 400, capped to 255.
  const uint64_t scaled = (uint64_t{master} * gain * level) >> 16;
  return static_cast<uint8_t>(std::min<uint64_t>(scaled, 255));
}

CAttDriver::~CAttDriver() {
  LHostLock lock(*m_host);
  StopInput();
}

void CAttDriver::SetCallback(void* context, OutputFn callback) {
  LHostLock lock(*m_host);
  m_context = context;
  m_callback = callback;
}

void CAttDriver::SetBypass(bool bypass) {
  LHostLock lock(*m_host);
  m_bypass = bypass;
}

void CAttDriver::SetMaster(uint16_t master) {
  LHostLock lock(*m_host);
  m_gains.master = master;
}

void CAttDriver::SetGain(uint32_t channel_index, uint16_t gain) {
  if (channel_index >= CChanGainTable::kChannels) return;
  LHostLock lock(*m_host);
  m_gains.gain[channel_index] = gain;
}

void CAttDriver::SetGainTable(const CChanGainTable& table) {
  LHostLock lock(*m_host);
  m_gains.master = table.master;
  m_gains.gain = table.gain;
}

void CAttDriver::Arrived(CDmxFrame& frame) {
  // A bypassed frame skips the callback as well, so the module is shown no levels while the bypass
  // is on.
  if (m_bypass || frame.StartCode() != 0) {
    PassOn(frame);
    return;
  }
  // The limit keeps slot - 1 inside the gain table, where slot 1 uses entry 0.
  const uint32_t slots = std::min(frame.SlotCount(), CDmxFrame::kMaxSlots);
  for (uint32_t slot = 1; slot <= slots; ++slot) {
    frame[slot] = Attenuate(frame[slot], m_gains.master, m_gains.gain[slot - 1]);
  }
  if (m_callback) m_callback(m_context, frame);
  PassOn(frame);
}
