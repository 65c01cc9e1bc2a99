// Sends a scene's command text to a serial line, one line at a time: the
// line's bytes (escapes decoded when asked, ser_esc_decoder.h), then the line
// end, then a pause of
//   ceil(hold x 1000) + ((n + eol bytes) x 11000 + baud - 1) / baud  ms
// (n the bytes written; 11 bits a character on the wire, rounded up to the
// millisecond), so that the next line never starts before the previous one
// has left the port. A baud below 301 counts as 300. CR, LF, CR LF and LF CR
// each end one line of the text; an empty line still sends its line end.
// When the text is done "CPlomSerSender_Sent" reaches the parent on the main
// thread. A line whose pause ends while the port is failed (a pulled adapter)
// ends the text there: the parent sees Sent and asks the port.
// Threads: Send, Abort, Reset and IsBusy on the main thread (they take the
// work lock); OnPortSent and the timer on the worker under the work lock.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "remote/serctlr/ser_esc_decoder.h"

class CSerialPort;

QV_EVENT(CPlomSerSender_Sent);

class CPlomSerSender : public LHandler {
 public:
  static constexpr uint32_t kMinBaud = 300;
  static constexpr uint32_t kBitsPerChar = 11;  // start, 8 data, 2 stop bits
  static constexpr float kMaxHold = 3600.0f;     // a hold read from a file is held to an hour

  CPlomSerSender(LHandler* parent, LAsyncHost* host);
  ~CPlomSerSender() override;

  // The pause after a line of `bytes` bytes and its line end.
  static uint32_t LineDelayMs(float hold, uint64_t bytes, uint64_t eol_bytes, uint32_t baud) noexcept;

  // Starts sending `text` (ignored while busy).
  void Send(CSerialPort* port, uint32_t baud, std::string_view text, std::string_view eol, bool escapes, float hold);
  // No further line starts; the line under way finishes.
  void Abort();
  // Stops at once and forgets the text.
  void Reset();
  // The port finished a write (worker, under the work lock).
  void OnPortSent();
  bool IsBusy() const noexcept { return m_busy; }
  // Whether the last text ended because the port had failed (main thread,
  // with Sent).
  bool EndedOnFailure() const noexcept { return m_failed; }

  LMessage Handle(const LMessage& in) override;

 private:
  void SendLine();
  bool ConsumeLineEnd();
  void OnTimer();
  void Write(std::span<const uint8_t> bytes);

  LAsyncHost* const m_host;
  LAsyncTimer m_timer;
  LAsyncEvent m_done;
  bool m_busy = false;  // main thread: a text is under way until its Sent
  bool m_failed = false;
  // Under the work lock.
  CSerialPort* m_port = nullptr;
  bool m_active = false;  // a text is being sent
  bool m_port_failed = false;
  uint32_t m_baud = kMinBaud;
  float m_hold = 0;
  std::string m_eol;
  bool m_escapes = false;
  std::string m_text;
  size_t m_pos = 0;
  bool m_eol_pending = false;
  bool m_timing = false;
  bool m_writing = false;
  std::vector<uint8_t> m_line;  // the bytes of the line in flight
  CSerEscDecoder m_decoder;
};
