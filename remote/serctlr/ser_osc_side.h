// The serial controller's OSC output: each line of a scene's command text
// becomes one OSC message sent to 127.0.0.1 on the window's OSC port, and
// every line (the empty pass after the last one included) is followed by the
// scene's hold; then "CPlomSerOsc_Done" reaches the parent.
// A line is comma-separated fields (double quotes group, "" inside quotes is
// one quote, CR or LF outside quotes ends the line): the address, the type
// tags, then the arguments. With tags, argument k takes tag k and, for a tag
// with data (all but F, I, N, T), the next field (empty when none is left);
// fields past the tags repeat the last tag. Without tags each field's type
// is inferred: + - and blanks skipped, any other non-digit makes a text, a
// "." a float, else an integer (a field with no digit is a text). Numbers
// read as the C library's strtol and strtod do, through the locale-free
// number module; "t" is seconds as a 32.32 time tag; "b" an empty blob; an
// unknown tag goes out with no data. An empty line sends nothing.
// Threads: Send, the line reader and the event on the main thread; the hold
// timer on the worker.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/runtime/message.h"
#include "foundation/text/char_src.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "remote/osc/osc_format.h"

class COSCSender_UDP;

QV_EVENT(CPlomSerOsc_Done);

// One line read as a message: the address, its arguments, and the texts the
// arguments point into.
struct SSerOscLine {
  std::string address;
  COscArgList args;
  std::deque<std::string> texts;
};

// Reads the next line of `src` as a message and consumes its line end. False
// when the line was empty or the text had ended (`*more` then tells whether
// a line end was consumed, so that text is left).
bool ReadSerOscLine(LCharSrc& src, SSerOscLine& line, bool* more);

class CPlomSerOsc : public LHandler {
 public:
  // `sender` may be null (lines then only cost their hold).
  CPlomSerOsc(LHandler* parent, LAsyncHost* host, COSCSender_UDP* sender);
  ~CPlomSerOsc() override;

  void Send(uint16_t port, std::string_view text, float hold);
  // Whether a text is still under way, its last hold included.
  bool HasText() const noexcept { return m_source != nullptr || m_waiting; }

  LMessage Handle(const LMessage& in) override;

 private:
  void SendNext();

  COSCSender_UDP* const m_sender;
  LAsyncTimer m_timer;
  LAsyncEvent m_event;
  std::string m_text;
  std::unique_ptr<LCharSrc> m_source;  // null when idle
  uint32_t m_hold_ms = 0;
  uint16_t m_port = 0;
  bool m_busy = false;     // a message went out and its hold runs
  bool m_waiting = false;  // a hold runs
  SSerOscLine m_line;
};
