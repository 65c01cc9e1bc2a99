/*
 * Moves DMX frames and timing requests between the holder's queues and a USB device. Open picks
 * the pipes and starts three flows that then keep themselves going: a finished write pumps the
 * next frame, a finished read delivers frames and refills the read ring, and a finished timing
 * request sends the next. Write and read completions act at once in their callbacks, while a
 * timing completion only stores its result and posts an event that Handle passes to FinishTiming.
 * Clearing m_open stops all three flows.
 */
#include "engine/usb/dmx_usb_io.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/usb/usb_dev_source.h"
#include "foundation/log.h"

namespace {

constexpr uint8_t kSetTimingType = 0x42;    // vendor, host to device, recipient endpoint
constexpr uint8_t kSetTimingRequest = 3;
constexpr uint8_t kQueryTimingType = 0xc2;  // vendor, device to host, recipient endpoint
constexpr uint8_t kQueryTimingRequest = 0;

bool IsStreamPipe(const CUsbDevice::Pipe& pipe) {
  return pipe.type == platform::UsbTransferType::kBulk || pipe.type == platform::UsbTransferType::kInterrupt;
}

// The low byte comes first: 0x2c, 0x01 gives 44 + 256 = 300.
uint16_t LittleEndian16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

CDmxUsbIo::CDmxUsbIo(LHandler* holder, LAsyncHost* host)
    : CDmxIo(holder, host), m_device(this, host), m_error(this, host), m_control_done(this, host) {
  // Lets the parser trigger delivery from inside Parse, so a lent frame is filled as soon as its
  // data is complete.
  m_parser.SetFrameEnd(this, &CDmxUsbIo::FrameEnded);
}

CDmxUsbIo::~CDmxUsbIo() {
  // Ends the transfers that could still fill a lent frame. Close itself leaves the lent frames
  // listed, ready for a later Open, so they are handed back here.
  Close();
  while (SSLink* link = m_lent.PopFront()) static_cast<CDmxFrame*>(link)->Complete();
}

// Returns 0 when open, also if it already was, whatever the path; 2 when the device is busy; 1 for
// other failures, including a device without both an IN and an OUT stream pipe.
int CDmxUsbIo::Open(std::string_view path) {
  if (m_open) return 0;
  const int result = m_device.Open(path);
  if (result != CUsbDevice::kOpen) return result == CUsbDevice::kBusy ? 2 : 1;
  bool have_in = false;
  bool have_out = false;
  CUsbDevice::Pipe pipe;
  // Takes the first stream pipe of each direction and stops once it has both or the pipes run out.
  for (size_t index = 0; !(have_in && have_out) && m_device.GetPipeInfo(index, pipe); ++index) {
    if (!IsStreamPipe(pipe)) continue;
    if (pipe.in && !have_in) {
      m_in_pipe = pipe;
      have_in = true;
    } else if (!pipe.in && !have_out) {
      m_out_pipe = pipe;
      have_out = true;
    }
  }
  if (!have_in || !have_out) {
    m_device.Close();
    return 1;
  }
  m_release = m_device.GetReleaseNumber();
  // Held until the first transfers are started, so that completions, which run under the same
  // lock, find the state fully set.
  LHostLock lock(*m_host);
  m_reads_issued = m_reads_consumed = 0;
  m_parser.Reset();
  m_failed = false;
  m_write_busy = false;
  m_open = true;
  // Also starts the reads, even with no frame lent, because DeliverInput ends in StartReads.
  DeliverInput();
  PumpOutput();
  SendTiming();
  return 0;
}

void CDmxUsbIo::Close() {
  if (!m_open) return;
  {
    // With m_open false, completions reported during the device's Close start no transfer and post
    // no event. The lock is released before that call, because the callbacks it has to see through
    // run under it.
    LHostLock lock(*m_host);
    m_open = false;
    while (SSLink* link = m_output.PopFront()) static_cast<CDmxFrame*>(link)->Complete();
  }
  // Every transfer is reported (and its callback run) before this returns.
  m_device.Close();
  // A note left over from this session would otherwise be taken for one of the next after a
  // reopen.
  m_error.Cancel();
  m_control_done.Cancel();
  // Timing requests have no device to go to any more.
  SSLinkList failed;
  {
    // The requests are gathered under the lock but finished after it is released, as elsewhere in
    // this class.
    LHostLock lock(*m_host);
    m_control_busy = false;
    if (m_current) failed.PushBack(m_current);
    m_current = nullptr;
    m_sets.MoveAllTo(failed);
    m_queries.MoveAllTo(failed);
  }
  while (SSLink* link = failed.PopFront()) static_cast<CDmxTimingReq*>(link)->Finish(CDmxTimingReq::kFailed);
}

// ---- Output

void CDmxUsbIo::QueueOutput(CDmxFrame& frame) {
  // Nothing would pump the queue for this frame, so its owner gets it back at once, unsent.
  if (!m_open || m_failed) {
    frame.Complete();
    return;
  }
  m_output.PushBack(&frame);
  PumpOutput();
}

void CDmxUsbIo::CancelOutput(CDmxFrame& frame) { m_output.Remove(&frame); }

void CDmxUsbIo::PumpOutput() {
  // There is one write request and one buffer, so the next frame has to wait until WriteDone
  // clears m_write_busy.
  if (!m_open || m_write_busy) return;
  auto* const frame = static_cast<CDmxFrame*>(m_output.PopFront());
  if (!frame) return;
  const uint32_t length = std::min(frame->Length(), kUsbMaxFrame);
  const uint32_t size = EncodeUsbFrame(std::span<const uint8_t>(frame->Data().data(), length), m_write_buffer);
  m_write_busy = true;
  m_device.WriteAsync(m_write, m_out_pipe, m_write_buffer.data(), size, this, &CDmxUsbIo::WriteDone);
  // The data is already encoded in m_write_buffer, so the frame is free before the write ends.
  // Should its completion queue another frame, m_write_busy makes that one wait.
  frame->Complete();
}

void CDmxUsbIo::WriteDone(void* context, CUsbRequest& request) {
  auto* const self = static_cast<CDmxUsbIo*>(context);
  self->m_write_busy = false;
  if (request.status == CUsbRequest::kDone) {
    self->PumpOutput();
  } else {
    self->PostError();
  }
}

// ---- Input

void CDmxUsbIo::LendInputFrame(CDmxFrame& frame) {
  m_lent.PushBack(&frame);
  DeliverInput();
}

void CDmxUsbIo::TakeBackInputFrame(CDmxFrame& frame) { m_lent.Remove(&frame); }

void CDmxUsbIo::StartReads() {
  // The counters run freely and wrap at 65536; the cast keeps their difference right across the
  // wrap. With issued at 2 and consumed at 65535 it is 3, so one more read starts.
  while (m_open && !m_failed && static_cast<uint16_t>(m_reads_issued - m_reads_consumed) < kReadSlots) {
    // The mask needs a power of two, which also keeps the slots in sequence when the counter
    // wraps: 65535 gives slot 3, then 0 gives slot 0.
    const uint16_t slot = m_reads_issued & (kReadSlots - 1);
    ++m_reads_issued;
    m_device.ReadAsync(m_reads[slot], m_in_pipe, m_read_buffers[slot].data(), kUsbPacketSize, this,
                       &CDmxUsbIo::ReadDone);
  }
}

void CDmxUsbIo::ReadDone(void* context, CUsbRequest& request) {
  auto* const self = static_cast<CDmxUsbIo*>(context);
  // Reads are reported in the order they started: this is the oldest slot.
  const uint16_t slot = self->m_reads_consumed & (kReadSlots - 1);
  if (request.status == CUsbRequest::kDone) {
    self->m_parser.Parse(std::span<const uint8_t>(self->m_read_buffers[slot].data(),
                                                  std::min<uint32_t>(request.length, kUsbPacketSize)));
    // Counted only after parsing: Parse can reach StartReads through FrameEnded, which would
    // otherwise give this buffer to a new read while it is still being parsed.
    ++self->m_reads_consumed;
  } else {
    ++self->m_reads_consumed;
    self->PostError();
  }
  self->DeliverInput();
}

void CDmxUsbIo::FrameEnded(void* context) { static_cast<CDmxUsbIo*>(context)->DeliverInput(); }

void CDmxUsbIo::DeliverInput() {
  while (!m_lent.IsEmpty() && m_parser.Buffered() > 0) {
    auto* const frame = static_cast<CDmxFrame*>(m_lent.PopFront());
    const std::span<const uint8_t> bytes = m_parser.Oldest();
    // The first byte is the start code and the rest are slots, so 513 bytes report 512 slots.
    FrameDelivered(bytes[0], static_cast<uint32_t>(bytes.size()) - 1);
    frame->SetLength(static_cast<uint32_t>(bytes.size()));
    std::memcpy(frame->Data().data(), bytes.data(), bytes.size());
    // The bytes are a view into the parser, so the entry is released only after the copy. Both
    // lists are up to date before Complete, which may lead to the frame being lent again.
    m_parser.TakeOldest();
    frame->Complete();
  }
  StartReads();
}

void CDmxUsbIo::PostError() {
  // During Close, transfers that end without success are expected and are not reported as errors.
  if (!m_open) return;
  // Reads and writes stop until the holder closes: a gone device would
  // otherwise fail them again at once, turn after turn.
  m_failed = true;
  m_error.Post();
}

// ---- Timing

void CDmxUsbIo::QueueTimingSet(CDmxTimingReq& request) {
  {
    LHostLock lock(*m_host);
    if (m_open) {
      m_sets.PushBack(&request);
      SendTiming();
      return;
    }
  }
  request.Finish(CDmxTimingReq::kFailed);
}

void CDmxUsbIo::CancelTimingSet(CDmxTimingReq& request) {
  LHostLock lock(*m_host);
  m_sets.Remove(&request);
  // A request on the wire is not recalled. FinishTiming drops its result when m_current is null,
  // and m_control_busy stays set until then, so no other request reuses the shared buffers.
  if (m_current == &request) m_current = nullptr;
}

void CDmxUsbIo::QueueTimingQuery(CDmxTimingReq& request) {
  {
    LHostLock lock(*m_host);
    if (m_open) {
      m_queries.PushBack(&request);
      SendTiming();
      return;
    }
  }
  request.Finish(CDmxTimingReq::kFailed);
}

void CDmxUsbIo::CancelTimingQuery(CDmxTimingReq& request) {
  LHostLock lock(*m_host);
  m_queries.Remove(&request);
  if (m_current == &request) m_current = nullptr;
}

void CDmxUsbIo::SendTiming() {
  // Sets and queries share m_control and m_current, so a request stays queued until FinishTiming
  // clears the flag.
  if (!m_open || m_control_busy) return;
  CUsbSetup setup;
  if (auto* const set = static_cast<CDmxTimingReq*>(m_sets.PopFront())) {
    m_current = set;
    m_control_is_query = false;
    m_set_data = {static_cast<uint8_t>(set->timing.brk), static_cast<uint8_t>(set->timing.mab),
                  static_cast<uint8_t>(set->timing.mbs), 0};
    setup = {kSetTimingType, kSetTimingRequest, 0, m_out_pipe.number, static_cast<uint16_t>(m_set_data.size())};
    m_control_busy = true;
    m_device.ControlAsync(m_control, setup, m_set_data.data(), this, &CDmxUsbIo::ControlDone);
  } else if (auto* const query = static_cast<CDmxTimingReq*>(m_queries.PopFront())) {
    m_current = query;
    m_control_is_query = true;
    setup = {kQueryTimingType, kQueryTimingRequest, 0, m_in_pipe.number, static_cast<uint16_t>(m_reply.size())};
    m_control_busy = true;
    m_device.ControlAsync(m_control, setup, m_reply.data(), this, &CDmxUsbIo::ControlDone);
  }
}

void CDmxUsbIo::ControlDone(void* context, CUsbRequest& request) {
  auto* const self = static_cast<CDmxUsbIo*>(context);
  self->m_control_status = request.status;
  self->m_control_length = request.length;
  // Close fails the outstanding request itself, so a completion that comes after m_open is cleared
  // needs no event.
  if (self->m_open) self->m_control_done.Post();
}

void CDmxUsbIo::FinishTiming() {
  CDmxTimingReq* request = nullptr;
  uint32_t status = CDmxTimingReq::kFailed;
  {
    LHostLock lock(*m_host);
    // Close has already failed the request and cleared the flag; there is nothing left to finish.
    if (!m_control_busy) return;
    request = m_current;
    m_current = nullptr;
    m_control_busy = false;
    if (m_control_status == CUsbRequest::kStalled) {
      status = CDmxTimingReq::kRefused;
    } else if (m_control_status == CUsbRequest::kDone) {
      status = CDmxTimingReq::kDone;
      if (request && m_control_is_query) {
        if (m_control_length >= m_reply.size()) {
          request->timing.brk = LittleEndian16(&m_reply[0]);
          request->timing.mab = LittleEndian16(&m_reply[2]);
          request->timing.mbs = LittleEndian16(&m_reply[4]);
        } else {
          status = CDmxTimingReq::kFailed;  // a short reply holds no timing
        }
      }
    }
  }
  // The flag is clear by now, so a request queued from within Finish goes out at once, and the
  // SendTiming below then finds the control request busy and returns.
  if (request) request->Finish(status);
  LHostLock lock(*m_host);
  SendTiming();
}

LMessage CDmxUsbIo::Handle(const LMessage& in) {
  if (in.Is(LAsyncEvent_Note)) {
    if (in.Origin() == &m_error) {
      if (m_open) ReportFailure();
      return LMessage::Empty();
    }
    if (in.Origin() == &m_control_done) {
      FinishTiming();
      return LMessage::Empty();
    }
  }
  return CDmxIo::Handle(in);
}

// ---- Installation

void InstallUsbDmx(platform::UsbBus* bus) {
  SetUsbBus(bus);
  if (!bus) {
    CUsbDevList::SetSource({});
    SetDmxIoMaker({});
    return;
  }
  // A bus that failed to start is only logged; the source and the maker are installed all the
  // same.
  if (const std::string error = bus->StartError(); !error.empty()) {
    LogLine("USB DMX interfaces are not available: " + error);
  }
  // Looks the bus up at each call instead of capturing it, so a listing follows whatever SetUsbBus
  // set last.
  CUsbDevList::SetSource([] {
    platform::UsbBus* const current = UsbBus();
    return current ? UsbDmxEntries(current->Devices()) : std::vector<CUsbDevEntry>();
  });
  SetDmxIoMaker([](LHandler* holder, LAsyncHost* host) -> std::unique_ptr<CDmxIo> {
    return std::make_unique<CDmxUsbIo>(holder, host);
  });
}
