/*
 * Turns datagrams from a UDP port into DMX levels, trigger notes and scene selections.
 * COscReceiver::Handle passes each datagram to ReadPacket, which compiles a message's address as a
 * pattern and has COscInHub::Dispatch show it to the listeners in turn. They share that one
 * pattern with its match state, so OscToDmx resets the state before matching in steps. The two
 * listeners store their result under a mutex and post an event, which their own Handle turns into
 * a message to the parent. CDelayedRamp stands apart and works only on the ticks passed to it.
 */
#include "remote/osc/osc_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/text/numbers.h"

namespace {

constexpr uint32_t kMaxChannel = 512;
constexpr size_t kMaxChannelDigits = 3;  // "/dmx/0012" names no channel
// The most arguments a 2048-byte datagram holds (tags without bytes).
constexpr size_t kMaxArgs = COscReceiver::kBufferBytes;

// Bytes past length can be stale, since a shorter blob lowers length without clearing what lay
// behind it. Zeroing the gap makes slots that join the frame start at 0.
void Grow(SOscDmxFrame& frame, size_t length) {
  if (frame.length >= length) return;
  std::fill(frame.bytes.begin() + frame.length, frame.bytes.begin() + static_cast<ptrdiff_t>(length), 0);
  frame.length = static_cast<uint16_t>(length);
}

void SetSlot(SOscDmxFrame& frame, uint32_t channel, uint8_t level) {
  // Channel n lies at byte n, after the start code, so channel 512 needs all 513 bytes.
  Grow(frame, channel + 1);
  frame.bytes[channel] = level;
}

// "/1" to "/512" without allocating.
std::string_view ChannelText(uint32_t channel, char (&buffer)[24]) {
  char* cursor = buffer;
  *cursor++ = '/';
  WriteDecimal(cursor, channel);
  return {buffer, static_cast<size_t>(cursor - buffer)};
}

}  // namespace

// ---- COscInHub ----------------------------------------------------------------

void COscInHub::AddListener(void* context, OscListenerFn callback) {
  LHostLock lock(*m_host);
  m_listeners.Add(context, callback);
}

void COscInHub::RemoveListener(void* context, OscListenerFn callback) {
  LHostLock lock(*m_host);
  m_listeners.Remove(context, callback);
}

void COscInHub::Dispatch(COscPattern& pattern, const COscArgList& args) {
  LArrayCursor<OscListenerFn> cursor(m_listeners);
  LListener<OscListenerFn> listener;
  while (cursor.Next(listener)) listener.callback(listener.context, pattern, args);
}

// ---- COscReceiver ---------------------------------------------------------------

COscReceiver::COscReceiver(LHandler* parent, LAsyncHost* host, COscInHub* hub)
    : LHandler(parent), m_host(host), m_hub(hub), m_port(std::make_unique<CBsdUDPPort>(this, host)) {
  m_args.reserve(kMaxArgs);
}

COscReceiver::~COscReceiver() {
  LHostLock lock(*m_host);
  // Members are destroyed in reverse order of declaration, so without this reset the port would
  // outlive m_buffer, which it reads into, and would go outside the lock.
  m_port.reset();
}

int COscReceiver::Open(uint16_t port) {
  LHostLock lock(*m_host);
  const int result = m_port->Open(port, 0);
  if (result == 0 && m_port->CanReceive()) m_port->Receive(m_buffer);
  return result;
}

void COscReceiver::Close() {
  LHostLock lock(*m_host);
  m_port->Close();
}

bool COscReceiver::IsOpen() const {
  LHostLock lock(*m_host);
  return m_port->IsOpen();
}

uint16_t COscReceiver::BoundPort() const {
  LHostLock lock(*m_host);
  return m_port->BoundPort();
}

void COscReceiver::ReadPacket(std::span<const uint8_t> datagram) {
  m_parser.Reset();
  m_args.clear();
  const uint8_t* cursor = datagram.data();
  const uint8_t* const end = datagram.data() + datagram.size();
  for (;;) {
    switch (m_parser.Next(cursor, end)) {
      case COscParser::kMore:  // only once the datagram is used up
      // Messages already dispatched stay dispatched; only the unfinished one is dropped.
      case COscParser::kMalformed:
        m_args.clear();
        return;
      case COscParser::kHeader:
        m_args.clear();  // a message cut short before this one left its arguments
        break;
      case COscParser::kArgument:
        if (m_args.size() < kMaxArgs) m_args.push_back(m_parser.Arg());
        break;
      case COscParser::kMessageDone:
        // The result needs no check: a failed compile leaves no nodes, and Match then answers
        // kNoMatch.
        m_pattern.Compile(m_parser.Address());
        if (m_hub) m_hub->Dispatch(m_pattern, m_args);
        m_args.clear();
        break;
      case COscParser::kBundle:
        break;
    }
  }
}

LMessage COscReceiver::Handle(const LMessage& in) {
  if (in.Is(CUDPPort_Read) && in.Origin() == m_port.get()) {
    const size_t length = std::min<size_t>(m_port->ReceivedLength(), m_buffer.size());
    ReadPacket(std::span<const uint8_t>(m_buffer.data(), length));
    // The next read starts only after ReadPacket is done, because the listeners' arguments point
    // into this same buffer.
    if (m_port->CanReceive()) m_port->Receive(m_buffer);
    return LMessage::Empty();
  }
  if (in.Is(CUDPPort_Sent) && in.Origin() == m_port.get()) return LMessage::Empty();
  return LHandler::Handle(in);
}

// ---- OscToDmx -------------------------------------------------------------------

int OscToDmx(SOscDmxFrames& frames, COscPattern& pattern, const COscArgList& args, std::string_view address) {
  if (args.empty()) return 0;
  const COscArg& first = args.front();
  if (first.type == 'b') {
    if (first.blob.empty() || !pattern.MatchAll(address)) return 0;
    const size_t count = std::min(first.blob.size(), SOscDmxFrame::kBytes);
    const int which = first.blob[0] == 0 ? 0 : 1;
    SOscDmxFrame& frame = frames[static_cast<size_t>(which)];
    std::memcpy(frame.bytes.data(), first.blob.data(), count);
    // Bytes beyond count keep their old values, but length shuts them out: a blob of 0, 10, 20
    // sets slots 1 and 2 and gives a length of 3.
    frame.length = static_cast<uint16_t>(count);
    return which + 1;
  }
  // An earlier listener may have left the shared pattern at a later node. Only kPartial will do,
  // as the channel must still follow: for the address "/dmxtrg", the pattern "/dmxtrg/5" stops at
  // its second "/".
  pattern.ResetState();
  if (pattern.Match(address) != COscPattern::kPartial) return 0;
  uint8_t level = 0;
  if (first.type == 'f') {
    // 0.5 gives 127.5, cut to 127. NaN is taken out first because clamp passes it through and
    // converting it to an integer is undefined.
    const float scaled = first.float_value * 255.0f;
    level = std::isnan(scaled) ? 0 : static_cast<uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
  } else if (first.type == 'i') {
    level = static_cast<uint8_t>(std::clamp<int32_t>(first.int_value, 0, 255));
  } else {
    return 0;
  }
  SOscDmxFrame& frame = frames[0];
  std::string literal;  // short: no allocation
  const uint16_t segment_start = pattern.StateNode();
  switch (pattern.NextLiteral(literal)) {
    case 1: {
      // NextLiteral leaves the state on a "/" when another segment follows, so "/dmxtrg/5/x" is
      // refused.
      if (pattern.AtSlash() || literal.size() > kMaxChannelDigits) return 0;
      const long channel = ScanLong(literal).value;
      if (channel < 1 || channel > static_cast<long>(kMaxChannel)) return 0;
      SetSlot(frame, static_cast<uint32_t>(channel), level);
      return 1;
    }
    case 2: {
      bool set = false;
      char buffer[24];
      for (uint32_t channel = 1; channel <= kMaxChannel; ++channel) {
        // Each channel is tried from the "/" that ended the address. "/dmxtrg/1?" fits "/10" to
        // "/19", so it sets ten slots.
        pattern.SetStateNode(segment_start);
        const COscPattern::Result result = pattern.Match(ChannelText(channel, buffer));
        if (result == COscPattern::kPartial) break;  // the pattern goes on past the channel
        if (result != COscPattern::kFull) continue;
        SetSlot(frame, channel, level);
        set = true;
      }
      return set ? 1 : 0;
    }
    default:
      return 0;
  }
}

// ---- COscDmxTrg -----------------------------------------------------------------

COscDmxTrg::COscDmxTrg(LHandler* parent, LAsyncHost* host, COscInHub* hub, std::string address)
    : LHandler(parent), m_hub(hub), m_event(this, host), m_address(std::move(address)) {
  if (m_hub) m_hub->AddListener(this, &Listen);
}

COscDmxTrg::~COscDmxTrg() {
  // Dispatch runs under the engine lock that this call takes, so the worker is not inside Listen
  // when the members are destroyed.
  if (m_hub) m_hub->RemoveListener(this, &Listen);
}

uint32_t COscDmxTrg::Channel() const {
  std::lock_guard<std::mutex> lock(m_result_mutex);
  return m_channel;
}

void COscDmxTrg::Listen(void* context, COscPattern& pattern, const COscArgList& args) {
  auto& self = *static_cast<COscDmxTrg*>(context);
  if (OscToDmx(self.m_frames, pattern, args, self.m_address) != 1) return;
  const SOscDmxFrame& frame = self.m_frames[0];
  SOscDmxFrame& previous = self.m_previous;
  if (previous.length == 0) {
    previous = frame;
    return;
  }
  // Slots new to the frame are compared with 0, so one that first appears at 200 fires.
  Grow(previous, frame.length);
  uint32_t fired = 0;
  for (uint32_t slot = 1; slot < frame.length; ++slot) {
    const uint8_t level = frame.bytes[slot];
    if (level >= kFireLevel && previous.bytes[slot] < kFireLevel) {
      // With the levels 90, 200, 110, 200, 90, 200 a slot fires at the first and third 200: 110
      // leaves 200 stored, and 90 arms it again. A rising slot is stored even when a higher one
      // becomes the channel, so it does not fire on the next message.
      previous.bytes[slot] = level;
      fired = slot;
    } else if (level < kRearmLevel) {
      previous.bytes[slot] = level;
    }
  }
  previous.length = frame.length;
  if (fired == 0) return;
  {
    std::lock_guard<std::mutex> lock(self.m_result_mutex);
    self.m_channel = fired;
  }
  // Posted after the result is stored and the mutex released, so the main thread finds the channel
  // when the note arrives.
  self.m_event.Post();
}

LMessage COscDmxTrg::Handle(const LMessage& in) {
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) return LMessage(COscDmxTrg_Sel, this, Parent());
  return LHandler::Handle(in);
}

// ---- COscSceneRcvr --------------------------------------------------------------

COscSceneRcvr::COscSceneRcvr(LHandler* parent, LAsyncHost* host, COscInHub* hub, std::string address)
    : LHandler(parent), m_hub(hub), m_event(this, host), m_address(std::move(address)) {
  if (m_hub) m_hub->AddListener(this, &Listen);
}

COscSceneRcvr::~COscSceneRcvr() {
  if (m_hub) m_hub->RemoveListener(this, &Listen);
}

int32_t COscSceneRcvr::SceneNumber() const {
  std::lock_guard<std::mutex> lock(m_result_mutex);
  return m_number;
}

std::string COscSceneRcvr::SceneName() const {
  std::lock_guard<std::mutex> lock(m_result_mutex);
  return m_name;
}

void COscSceneRcvr::Listen(void* context, COscPattern& pattern, const COscArgList& args) {
  auto& self = *static_cast<COscSceneRcvr*>(context);
  if (args.empty() || !pattern.MatchAll(self.m_address)) return;
  const COscArg& arg = args.front();
  if (arg.type == 'i') {
    // -1 is kept for "selected by name", so a negative number is ignored and the last selection
    // stays.
    if (arg.int_value < 0) return;
    std::lock_guard<std::mutex> lock(self.m_result_mutex);
    self.m_number = arg.int_value;
    self.m_name.clear();
  } else {
    std::string name = OscArgToText(arg);
    if (name.empty()) return;
    std::lock_guard<std::mutex> lock(self.m_result_mutex);
    self.m_number = -1;
    self.m_name = std::move(name);
  }
  self.m_event.Post();
}

LMessage COscSceneRcvr::Handle(const LMessage& in) {
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) return LMessage(COscSceneRcvr_Sel, this, Parent());
  return LHandler::Handle(in);
}

// ---- CDelayedRamp ---------------------------------------------------------------

void CDelayedRamp::Start(uint32_t now, uint32_t delay_ms, uint32_t duration_ms, float from) {
  m_mode = Mode::kWaiting;
  m_last = now;
  m_end = now + delay_ms;
  m_duration = duration_ms;
  m_value = std::min(from, 1.0f);
}

float CDelayedRamp::Update(uint32_t now) {
  if (m_mode == Mode::kWaiting) {
    // The signed difference survives the wrap of the tick counter: with m_end at 16 and now at
    // 4294967280 it is -32, so the wait goes on.
    if (static_cast<int32_t>(now - m_end) < 0) {
      m_last = now;
      return m_value;
    }
    m_mode = Mode::kRamping;
    // The ramp counts from its planned start, not from this possibly late call, and m_end becomes
    // its finish.
    m_last = m_end;
    m_end += m_duration;
  }
  if (m_mode == Mode::kRamping) {
    const int32_t remaining = static_cast<int32_t>(m_end - m_last);
    if (static_cast<int32_t>(now - m_end) >= 0 || remaining <= 0) {
      m_mode = Mode::kIdle;
      m_value = 1.0f;
      return m_value;
    }
    const auto elapsed = static_cast<float>(static_cast<int32_t>(now - m_last));
    // Each call covers its share of what is left, which keeps the line straight whatever the
    // spacing of calls. Start(1000, 500, 2000, 0.2) ramps from 1500 to 3500: at 2500 the value is
    // 0.2 + 0.8 * 1000 / 2000 = 0.6, and at 3000 it is 0.6 + 0.4 * 500 / 1000 = 0.8.
    m_value = std::min(1.0f, m_value + (1.0f - m_value) * elapsed / static_cast<float>(remaining));
    m_last = now;
    return m_value;
  }
  m_value = 1.0f;
  return m_value;
}
