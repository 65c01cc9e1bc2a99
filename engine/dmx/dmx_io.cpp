/*
 * Passes a holder's calls to its I/O object, with a fallback for most of them when m_io is null.
 * Open and Close change m_io only under the host's lock, while the device itself is opened and
 * closed outside it. Open stores the object only after its device has opened, so until then calls
 * still take the fallback.
 */
#include "engine/dmx/dmx_io.h"

#include <utility>

namespace {

CDmxIoMaker& Maker() {
  // Built on first use, so a maker can be installed even during static initialization.
  static CDmxIoMaker maker;
  return maker;
}

// Holds the engine lock for a scope when there is a host.
class OptionalLock {
 public:
  explicit OptionalLock(LAsyncHost* host) : m_host(host) {
    if (m_host) m_host->Lock();
  }
  ~OptionalLock() {
    if (m_host) m_host->Unlock();
  }
  OptionalLock(const OptionalLock&) = delete;
  OptionalLock& operator=(const OptionalLock&) = delete;

 private:
  LAsyncHost* const m_host;
};

}  // namespace

void SetDmxIoMaker(CDmxIoMaker maker) { Maker() = std::move(maker); }

void CDmxIo::FrameDelivered(uint8_t start_code, uint32_t slot_count) noexcept {
  // m_relay stays null until Open has stored the object, so frames delivered before that are not
  // reported.
  if (m_relay) m_relay->RelayFrame(start_code, slot_count);
}

CDmxIoH::~CDmxIoH() { Close(); }

int CDmxIoH::Open(std::string_view path) {
  if (IsOpen()) return 0;
  // An object whose device is no longer open can still sit in m_io; it is destroyed before a new
  // one is made.
  Close();
  if (!Maker()) return 1;
  std::unique_ptr<CDmxIo> io = Maker()(this, m_host);
  if (!io) return 1;
  const int result = io->Open(path);
  if (result != 0) {
    OptionalLock lock(m_host);
    // The lock is declared after io and would be released before io's own destructor ran; the
    // explicit reset destroys the object with the lock still held.
    io.reset();
    // Only 2 passes through; another nonzero result, say 5, becomes 1.
    return result == 2 ? 2 : 1;
  }
  OptionalLock lock(m_host);
  m_io = std::move(io);
  // Set before the waiting frames are lent, so listeners can hear even the first one filled.
  m_io->m_relay = this;
  while (SSLink* link = m_pending_input.PopFront()) m_io->LendInputFrame(*static_cast<CDmxFrame*>(link));
  return 0;
}

void CDmxIoH::Close() {
  if (!m_io) return;
  m_io->Close();
  OptionalLock lock(m_host);
  m_io.reset();
}

bool CDmxIoH::IsOpen() const { return m_io && m_io->IsOpen(); }

uint32_t CDmxIoH::ReleaseNumber() const { return m_io ? m_io->ReleaseNumber() : 0; }

void CDmxIoH::PutOutput(CDmxFrame& frame) noexcept {
  if (m_io) {
    m_io->QueueOutput(frame);
  } else {
    frame.Complete();
  }
}

void CDmxIoH::CancelOutput(CDmxFrame& frame) noexcept {
  if (m_io) m_io->CancelOutput(frame);
}

void CDmxIoH::LendInputFrame(CDmxFrame& frame) {
  if (m_io) {
    m_io->LendInputFrame(frame);
  } else {
    m_pending_input.PushBack(&frame);
  }
}

void CDmxIoH::TakeBackInputFrame(CDmxFrame& frame) {
  if (m_io) m_io->TakeBackInputFrame(frame);
  m_pending_input.Remove(&frame);
}

void CDmxIoH::Configure(CDmxTimingReq& request) {
  if (m_io) {
    m_io->QueueTimingSet(request);
  } else {
    request.Finish(CDmxTimingReq::kFailed);
  }
}

void CDmxIoH::CancelConfigure(CDmxTimingReq& request) {
  if (m_io) m_io->CancelTimingSet(request);
}

void CDmxIoH::QueryTiming(CDmxTimingReq& request) {
  if (m_io) {
    m_io->QueueTimingQuery(request);
  } else {
    request.Finish(CDmxTimingReq::kFailed);
  }
}

void CDmxIoH::CancelQuery(CDmxTimingReq& request) {
  if (m_io) m_io->CancelTimingQuery(request);
}

bool CDmxIoH::AddListener(void* context, FrameListenerFn listener) {
  OptionalLock lock(m_host);
  return m_listeners.Add(context, listener);
}

void CDmxIoH::RemoveListener(void* context, FrameListenerFn listener) {
  OptionalLock lock(m_host);
  m_listeners.Remove(context, listener);
}

void CDmxIoH::RelayFrame(uint8_t start_code, uint32_t slot_count) noexcept {
  LArrayCursor<FrameListenerFn> cursor(m_listeners);
  LListener<FrameListenerFn> entry;
  while (cursor.Next(entry)) entry.callback(entry.context, start_code, slot_count);
}

LMessage CDmxIoH::Handle(const LMessage& in) {
  // Only the object now in m_io counts; the same message from another origin goes to the base
  // handler. The object is the sender here, so it is left in place for a later Close.
  if (in.Is(CDmxIo_Close) && m_io && in.Origin() == m_io.get()) {
    return Parent() ? LMessage(CDmxIoH_Close, this, Parent()) : LMessage::Empty();
  }
  return LHandler::Handle(in);
}
