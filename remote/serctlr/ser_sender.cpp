/*
 * Sends a text line by line, each line as two writes (its bytes, then the line end) with a pause
 * timed alongside them. A line is over when both writes are reported and the pause has run out, so
 * whichever of OnPortSent and OnTimer comes last starts the next one. The end of the text is
 * posted through m_done to Handle, which frees the sender for a new text and tells the parent.
 */
#include "remote/serctlr/ser_sender.h"

#include <cmath>

#include "engine/serial/serial_port.h"

CPlomSerSender::CPlomSerSender(LHandler* parent, LAsyncHost* host)
    : LHandler(parent), m_host(host), m_timer(this, host), m_done(this, host) {}

CPlomSerSender::~CPlomSerSender() { Reset(); }

// At 9600 baud with a hold of 0.1 s, 10 bytes and a 2-byte line end take 132000 / 9600 = 13.75,
// rounded up to 14 ms, so the pause is 114 ms.
uint32_t CPlomSerSender::LineDelayMs(float hold, uint64_t bytes, uint64_t eol_bytes, uint32_t baud) noexcept {
  if (!(hold > 0.0f)) hold = 0.0f;  // negative and NaN holds from a file pause nothing
  if (hold > kMaxHold) hold = kMaxHold;
  const uint64_t rate = baud < kMinBaud + 1 ? kMinBaud : baud;
  // In single precision, as the hold is kept: 0.1 s pauses 100 ms, not 101.
  const auto hold_ms = static_cast<uint64_t>(std::ceil(hold * 1000.0f));
  const uint64_t wire_ms = ((bytes + eol_bytes) * kBitsPerChar * 1000 + rate - 1) / rate;
  const uint64_t total = hold_ms + wire_ms;
  constexpr uint64_t kLongest = 0x3fffffffu;  // what a timer takes at most
  return static_cast<uint32_t>(total < kLongest ? total : kLongest);
}

// The text and line end are copied, but the port is not owned: it must stay valid until Sent or
// Reset.
void CPlomSerSender::Send(CSerialPort* port, uint32_t baud, std::string_view text, std::string_view eol,
                          bool escapes, float hold) {
  if (m_busy) return;
  m_busy = true;
  m_failed = false;
  LHostLock lock(*m_host);
  m_port_failed = false;
  m_port = port;
  m_baud = baud < kMinBaud + 1 ? kMinBaud : baud;
  m_hold = hold;
  m_eol = eol;
  m_escapes = escapes;
  m_text = text;
  m_pos = 0;
  m_active = true;
  SendLine();
}

void CPlomSerSender::Write(std::span<const uint8_t> bytes) {
  m_writing = true;
  m_port->Send(bytes);
}

void CPlomSerSender::SendLine() {
  if (!m_port || !m_port->IsOpen()) {
    m_active = false;
    m_done.Post();
    return;
  }
  const size_t start = m_pos;
  while (m_pos < m_text.size() && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
  const std::string_view line(m_text.data() + start, m_pos - start);
  m_line.clear();
  if (m_escapes) {
    // An escape left unfinished at a line's end must not run into the next line.
    m_decoder.Reset();
    uint8_t out[2];
    for (char c : line) {
      const uint32_t n = m_decoder.Feed(static_cast<uint8_t>(c), out);
      m_line.insert(m_line.end(), out, out + n);
    }
  } else {
    m_line.assign(line.begin(), line.end());
  }
  // All state is set before the write, so a completion reported from inside the port's Send would
  // already find the line end pending.
  m_eol_pending = true;
  m_timing = true;
  m_timer.Start(LineDelayMs(m_hold, m_line.size(), m_eol.size(), m_baud));
  Write(m_line);
}

bool CPlomSerSender::ConsumeLineEnd() {
  if (m_pos >= m_text.size()) return false;
  const char first = m_text[m_pos];
  if (first != '\r' && first != '\n') return false;
  ++m_pos;
  const char pair = first == '\r' ? '\n' : '\r';
  if (m_pos < m_text.size() && m_text[m_pos] == pair) ++m_pos;
  return true;
}

void CPlomSerSender::OnPortSent() {
  if (!m_active || !m_port || !m_port->IsOpen()) return;
  m_writing = false;
  if (m_eol_pending) {
    m_eol_pending = false;
    Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(m_eol.data()), m_eol.size()));
    return;
  }
  if (m_timing) return;
  if (ConsumeLineEnd()) {
    SendLine();
    return;
  }
  m_active = false;
  m_done.Post();
}

void CPlomSerSender::OnTimer() {
  if (!m_active) return;
  m_timing = false;
  // Tested before m_writing: a write stuck on a failed port would otherwise keep the text from
  // ever ending.
  if (m_port && m_port->HasFailed()) {
    // The write under way waits for the reopened line; no further line.
    m_pos = m_text.size();
    m_port_failed = true;
    m_active = false;
    m_done.Post();
    return;
  }
  if (m_writing) return;
  if (ConsumeLineEnd()) {
    SendLine();
    return;
  }
  m_active = false;
  m_done.Post();
}

// With the position at the end ConsumeLineEnd finds nothing more, so the current line completes
// its writes and pause and Sent still follows.
void CPlomSerSender::Abort() {
  LHostLock lock(*m_host);
  m_pos = m_text.size();
}

void CPlomSerSender::Reset() {
  {
    LHostLock lock(*m_host);
    m_timer.Stop();
    m_active = false;
    m_eol_pending = m_timing = m_writing = false;
    m_text.clear();
    m_pos = 0;
  }
  m_done.Cancel();
  m_busy = false;
}

LMessage CPlomSerSender::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_timer) {
    OnTimer();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_done) {
    {
      LHostLock lock(*m_host);
      m_text.clear();
      m_failed = m_port_failed;
    }
    // Cleared before Sent goes out, so the parent can call Send from its handler.
    m_busy = false;
    LMessage(CPlomSerSender_Sent, this, Parent()).Send();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
