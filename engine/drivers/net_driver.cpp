/*
 * Chooses between local input and data from outside, and sends the latter in one frame of its own.
 * PutReceived and Arrived store data and raise change flags, and Output sends only what is
 * flagged. From a send until the gap timer expires m_frame_out holds further sends back; the flags
 * stay up meanwhile, so several changes collapse into one send of the latest data. Except for what
 * ClearReceived and the setters lock themselves, callers provide the engine lock.
 */
#include "engine/drivers/net_driver.h"

#include <algorithm>
#include <cstring>

CNetDriver::CNetDriver(LHandler* parent, LAsyncHost* host) noexcept
    : CModDriver(parent, host),
      m_timer(this, host),
      m_input_tick(host->Now()),
      m_received_tick(m_input_tick) {
  m_out.Init(this, [](void* context, CDmxFrame&) {
    static_cast<CNetDriver*>(context)->m_timer.Start(kGapMs);
  });
}

CNetDriver::~CNetDriver() {
  LHostLock lock(*m_host);
  StopInput();
  m_out.Withdraw();
  // Stopped after the withdrawal, because the own frame's homecoming callback starts this timer.
  m_timer.Stop();
}

void CNetDriver::SetMode(Mode mode) {
  // Refuses numbers outside the enum that were cast to Mode.
  if (static_cast<uint32_t>(mode) > static_cast<uint32_t>(Mode::kMerge)) return;
  LHostLock lock(*m_host);
  if (mode == m_mode) return;
  m_normal_changed = false;
  m_alternate_changed = false;
  m_mode = mode;
  Output();
}

void CNetDriver::PutReceived(std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    // Clearing the alternate frame gives nothing new to send.
    m_received_alternate.SetLength(0);
  } else {
    const auto length =
        static_cast<uint32_t>(std::min<size_t>(bytes.size(), CDmxFrame::kMaxLength));
    CDmxFrame& target = bytes[0] == 0 ? m_received_normal : m_received_alternate;
    target.SetLength(length);
    std::memcpy(target.Data().data(), bytes.data(), length);
    (bytes[0] == 0 ? m_normal_changed : m_alternate_changed) = true;
  }
  // Reached for empty data too, so clearing the alternate frame also renews the 1500 ms of
  // automatic mode.
  m_received_tick = m_host->Now();
  m_received_fresh = true;
  Output();
}

void CNetDriver::ClearReceived() {
  LHostLock lock(*m_host);
  m_received_normal.SetLength(0);
  m_received_alternate.SetLength(0);
}

void CNetDriver::SetCallback(void* context, OutputFn callback) {
  LHostLock lock(*m_host);
  m_context = context;
  m_callback = callback;
}

// Not a plain query: in automatic mode, finding the data stale also empties both received frames.
// ClearReceived locks again under a caller such as SetMode that already holds the engine lock, so
// the lock has to nest.
CNetDriver::Mode CNetDriver::EffectiveMode() {
  if (m_mode != Mode::kAuto) return m_mode;
  // The received tick lies in the past: its age read unsigned never turns
  // negative across the wrap.
  if (m_received_fresh && m_host->Now() - m_received_tick < kReceivedFreshMs)
    return Mode::kReceived;
  m_received_fresh = false;
  ClearReceived();
  return Mode::kLocal;
}

void CNetDriver::Output() {
  if (m_frame_out) return;
  switch (EffectiveMode()) {
    case Mode::kMerge: {
      if (!m_normal_changed) return;
      m_normal_changed = false;
      const uint32_t length = std::max(m_input.Length(), m_received_normal.Length());
      m_out.SetLength(length);
      m_out.SetStartCode(0);
      // Length counts the start code, so a length of 513 covers slots 1 to 512.
      for (uint32_t slot = 1; slot < length; ++slot) {
        m_out[slot] = std::max(m_input.LevelAt(slot), m_received_normal.LevelAt(slot));
      }
      break;
    }
    case Mode::kReceived:
      // The alternate frame goes first; a normal change waiting beside it keeps its flag and is
      // sent after the next timer expiry.
      if (m_alternate_changed) {
        m_alternate_changed = false;
        m_out.Assign(m_received_alternate);
      } else if (m_normal_changed) {
        m_normal_changed = false;
        m_out.Assign(m_received_normal);
      } else {
        return;
      }
      break;
    default:
      return;
  }
  m_frame_out = true;
  PassOn(m_out);
}

void CNetDriver::Arrived(CDmxFrame& frame) {
  if (frame.StartCode() == 0) {
    // Stored before the callback, which may change the frame, so merging uses the levels as they
    // arrived.
    m_input.Assign(frame);
    m_input_tick = m_host->Now();
  }
  if (m_callback) m_callback(m_context, frame);
  switch (EffectiveMode()) {
    case Mode::kMerge:
      // Only start code 0 carries levels to merge; other frames pass through unchanged by the
      // merge.
      if (frame.StartCode() != 0) {
        PassOn(frame);
        return;
      }
      m_normal_changed = true;
      Output();
      // The merged levels leave in the own frame, so the lent one is completed here instead of
      // being passed on.
      frame.Complete();
      return;
    case Mode::kReceived:
      frame.Complete();  // local input goes no further
      return;
    default:
      PassOn(frame);
      return;
  }
}

LMessage CNetDriver::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer && in.Is(LAsyncTimer_Expire)) {
    // The gap is over: sending is allowed again, and Output picks up changes flagged while it was
    // closed.
    m_frame_out = false;
    if (m_host->Now() - m_input_tick >= kInputAgeMs) m_input.SetLength(0);
    Output();
    return LMessage::Empty();
  }
  return CModDriver::Handle(in);
}
