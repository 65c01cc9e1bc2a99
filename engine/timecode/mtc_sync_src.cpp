/*
 * Turns quarter-frame events from a MIDI port into times for listeners: the port's callback
 * decodes under the mutex and leaves the newest time in m_pending, and the posted signal leads
 * Handle to publish it.
 */
#include "engine/timecode/mtc_sync_src.h"

namespace {

constexpr uint8_t kQuarterFrame = 0xF1;

}  // namespace

CMtcSyncSrc::CMtcSyncSrc(LAsyncHost* host) : CSyncSource(host), m_signal(this, host), m_port(kPortName) {}

CMtcSyncSrc::~CMtcSyncSrc() { m_port.Close(); }

bool CMtcSyncSrc::Connect(std::string_view source) {
  // An open port is kept whatever source names; changing it takes a Disconnect first.
  if (m_port.IsOpen()) return true;
  {
    std::lock_guard lock(m_mutex);
    m_decoder.ClearRun();
  }
  return m_port.Open(source, this, &CMtcSyncSrc::OnEvent) == 0;
}

void CMtcSyncSrc::Disconnect() {
  m_port.Close();
  std::lock_guard lock(m_mutex);
  m_decoder.ClearRun();
}

void CMtcSyncSrc::OnEvent(void* context, const MidiInEvent& event) {
  static_cast<CMtcSyncSrc*>(context)->PutEvent(event);
}

void CMtcSyncSrc::PutEvent(const MidiInEvent& event) {
  // The decoder masks the top bit, so 0x93 would pass for piece 1, value 3.
  if (event.status != kQuarterFrame || !event.long_bytes.empty() || event.data1 >= 0x80) return;
  {
    std::lock_guard lock(m_mutex);
    if (!m_decoder.PutQuarterFrame(event.data1)) return;
    m_pending = m_decoder.CurrentTime();
  }
  // Post queues only when the signal is not queued already.
  m_signal.Post();
}

LMessage CMtcSyncSrc::Handle(const LMessage& in) {
  if (in.Origin() == &m_signal && in.Is(LAsyncSignal_X)) {
    CTimeValue time;
    {
      std::lock_guard lock(m_mutex);
      time = m_pending;
    }
    // Outside the lock, so that a listener can call Disconnect, which takes m_mutex.
    SetTime(time);
    NotifyListeners();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
