/*
 * Turns a command text into OSC messages, one line per pass. ReadSerOscLine parses a line into
 * m_line, SendNext sends it and starts the hold, and the timer's expiry comes back through m_event
 * to Handle, which starts the next pass. Once the text has run out, one more hold passes before
 * the parent hears CPlomSerOsc_Done.
 */
#include "remote/serctlr/ser_osc_side.h"

#include <algorithm>
#include <cmath>

#include "engine/net/net_address.h"
#include "foundation/text/numbers.h"
#include "foundation/text/quoted_fields.h"
#include "foundation/text/text_stream.h"
#include "remote/osc/osc_sender.h"

namespace {

bool ReadField(LCharSrc& src, std::string& out) {
  LSizedTextStream<256> field;
  const bool read = ReadCSVField(src, field);
  out.assign(field.View());
  return read;
}

// Takes CR LF or LF CR as one line end, but "\n\n" as two: the second LF is put back and ends an
// empty line of its own.
bool ConsumeLineEnd(LCharSrc& src) {
  char c = 0;
  if (!src.GetChar(c)) return false;
  if (c != '\r' && c != '\n') {
    src.UngetChar();
    return false;
  }
  char next = 0;
  if (src.GetChar(next) && next != (c == '\r' ? '\n' : '\r')) src.UngetChar();
  return true;
}

// "-12" gives i, "1.5" gives f, while "1e5" and a lone "-" give s.
char InferType(std::string_view field) {
  bool digit = false;
  bool point = false;
  for (char c : field) {
    if (c == '+' || c == '-' || c == ' ' || c == '\t') continue;
    if (c == '.') {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return 's';
    }
  }
  if (!digit) return 's';
  return point ? 'f' : 'i';
}

bool HasData(char type) { return type != 'F' && type != 'I' && type != 'N' && type != 'T'; }

COscArg MakeArg(char type, std::deque<std::string>& texts, std::string field) {
  switch (type) {
    case 'i': {
      const long value = TextToLong(field.c_str());
      return COscArg::Int(static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX)));
    }
    case 'f':
      return COscArg::Float(static_cast<float>(TextToDouble(field.c_str())));
    case 's':
      // The argument points into the stored string. A deque keeps its elements in place as it
      // grows, so earlier arguments stay valid.
      texts.push_back(std::move(field));
      return COscArg::Text(texts.back());
    case 't': {
      const double seconds = TextToDouble(field.c_str());
      constexpr double kScale = 4294967296.0;
      constexpr double kTop = 18446744073709549568.0;  // the largest double below 2^64
      // 1.5 seconds becomes 6442450944, that is 1 in the high 32 bits and one half in the low. NaN
      // is caught first because clamp would let it through, and converting it to an integer is
      // undefined, as it is for 2^64.
      const double tag = std::isnan(seconds) ? 0.0 : std::clamp(seconds * kScale, 0.0, kTop);
      return COscArg::TimeTag(static_cast<uint64_t>(tag));
    }
    case 'b':
      return COscArg::Blob({});
    default:
      return COscArg::Tag(type);
  }
}

}  // namespace

bool ReadSerOscLine(LCharSrc& src, SSerOscLine& line, bool* more) {
  line.address.clear();
  line.args.clear();
  line.texts.clear();
  *more = true;
  if (!ReadField(src, line.address)) {
    *more = ConsumeLineEnd(src);
    return false;
  }
  std::string types;
  ReadField(src, types);
  // With tags "if" and the fields 3, 2.5, 7 the arguments are i 3, f 2.5 and f 7. Once the tags
  // are used up, the loop ends at the first failed read.
  for (size_t k = 0;; ++k) {
    std::string field;
    char type = 0;
    if (types.empty()) {
      if (!ReadField(src, field)) break;
      type = InferType(field);
    } else if (k < types.size()) {
      type = types[k];
      if (HasData(type)) ReadField(src, field);
    } else {
      if (!ReadField(src, field)) break;
      type = types.back();
    }
    line.args.push_back(MakeArg(type, line.texts, std::move(field)));
  }
  ConsumeLineEnd(src);
  return true;
}

CPlomSerOsc::CPlomSerOsc(LHandler* parent, LAsyncHost* host, COSCSender_UDP* sender)
    : LHandler(parent), m_sender(sender), m_timer(this, host), m_event(this, host) {}

CPlomSerOsc::~CPlomSerOsc() {
  // The timer goes first, since its expiry posts the event; cancelling the event first would leave
  // room for another post.
  m_timer.Stop();
  m_event.Cancel();
}

void CPlomSerOsc::Send(uint16_t port, std::string_view text, float hold) {
  m_text = text;
  m_source = std::make_unique<LCharSrc>(m_text);
  // 0.25 gives 250 ms. The cap of one hour keeps the product within 32 bits, and a negative or NaN
  // hold gives 0.
  m_hold_ms = hold > 0.0f ? static_cast<uint32_t>(std::min(hold, 3600.0f) * 1000.0f) : 0;
  m_port = port;
  SendNext();
}

void CPlomSerOsc::SendNext() {
  // A Send during a message's hold only replaces the text; the timer already running then leads to
  // its first line.
  if (m_busy) return;
  if (m_source) {
    bool more = true;
    if (ReadSerOscLine(*m_source, m_line, &more)) {
      m_busy = true;
      if (m_sender) {
        m_sender->Send(CNetAddr::IPv4(COSCSender_UDP::kLocalHost, m_port), m_line.address, m_line.args, false);
      }
    } else if (!more) {
      m_source.reset();
    }
  }
  m_waiting = true;
  m_timer.Start(m_hold_ms);
}

LMessage CPlomSerOsc::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_timer) {
    // This branch runs on the worker, so it only posts; the members are changed in the event
    // branch on the main thread.
    m_event.Post();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) {
    // Both flags are cleared first: SendNext returns at once while m_busy is set, and HasText must
    // be false when the parent hears Done.
    m_busy = false;
    m_waiting = false;
    if (!m_source) {
      LMessage(CPlomSerOsc_Done, this, Parent()).Send();
    } else {
      SendNext();
    }
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
