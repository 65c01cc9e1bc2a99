/*
 * Runs asynchronous transfers on one opened interface and reports their results on the host. The
 * three Async calls fill a request and pass it to Start, which lists it and submits it to the
 * handle. TransferDone marks it on the bus's thread and posts the signal; Handle answers the
 * signal with Drain, which sets the result and calls back. The request lists belong to the host
 * side, and a request's done flag is what hands it from the bus's thread to the drain.
 */
#include "engine/usb/usb_device.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/log.h"

namespace {

platform::UsbBus* g_bus = nullptr;  // set on the main thread before any device exists

}  // namespace

void SetUsbBus(platform::UsbBus* bus) { g_bus = bus; }

platform::UsbBus* UsbBus() { return g_bus; }

// Closing here, while the lists and the signal still exist, matters because running transfers hold
// pointers that lead back to this object.
CUsbDevice::~CUsbDevice() { Close(); }

int CUsbDevice::Open(std::string_view path) {
  // An open device answers at once without looking at the path; changing to another path needs
  // Close first.
  if (IsOpen()) return kOpen;
  if (!g_bus) return kMissing;
  platform::UsbOpenResult result = platform::UsbOpenResult::kFailed;
  std::unique_ptr<platform::UsbHandle> handle = g_bus->Open(path, result);
  // Both conditions are needed: a result of kOpen without a handle falls to the default case below
  // and counts as failed.
  if (result == platform::UsbOpenResult::kOpen && handle) {
    m_handle = std::move(handle);
    return kOpen;
  }
  switch (result) {
    case platform::UsbOpenResult::kMissing:
      return kMissing;
    case platform::UsbOpenResult::kBusy:
      return kBusy;
    case platform::UsbOpenResult::kDenied:
      LogLine("The USB DMX interface " + std::string(path) +
              " cannot be opened: access denied. Install the udev rule 60-quorvane.rules into /etc/udev/rules.d "
              "and plug the interface in again.");
      return kFailed;
    default:
      return kFailed;
  }
}

void CUsbDevice::Close() {
  if (!m_handle) return;
  // Every transfer ends and reports before the handle goes; the drain may
  // run meanwhile, so the work lock is not held here.
  m_handle->Close();
  LHostLock lock(*m_host);
  // The handle goes before the drain, so a transfer started by a callback finds none and is marked
  // failed instead of being submitted.
  m_handle.reset();
  Drain();
  // This comes after the drain because a transfer refused during it posts the signal again.
  m_host->CancelSignal(&m_signal);
}

bool CUsbDevice::GetPipeInfo(size_t index, Pipe& pipe) const noexcept {
  if (!m_handle) return false;
  const std::span<const platform::UsbEndpointDesc> endpoints = m_handle->Endpoints();
  if (index >= endpoints.size()) return false;
  pipe.endpoint = endpoints[index].address;
  pipe.type = endpoints[index].type;
  // The top bit of the address is the direction and the low four bits are the number: 0x81 is an
  // IN endpoint with number 1.
  pipe.in = (pipe.endpoint & platform::kUsbEndpointIn) != 0;
  pipe.number = pipe.endpoint & 0x0f;
  return true;
}

uint32_t CUsbDevice::GetReleaseNumber() const noexcept { return m_handle ? m_handle->Release() : 0; }

void CUsbDevice::ReadAsync(CUsbRequest& request, const Pipe& pipe, uint8_t* buffer, uint32_t size, void* context,
                           CUsbRequest::DoneFn callback) {
  request.m_transfer.type = pipe.type;
  request.m_transfer.endpoint = pipe.endpoint;
  request.m_transfer.buffer = buffer;
  request.m_transfer.length = size;
  // A request reused after a control read still holds that read's reply pointer; left set, the
  // drain would copy control bytes through it.
  request.m_reply = nullptr;
  Start(request, m_reads, context, callback);
}

void CUsbDevice::WriteAsync(CUsbRequest& request, const Pipe& pipe, const uint8_t* buffer, uint32_t size,
                            void* context, CUsbRequest::DoneFn callback) {
  request.m_transfer.type = pipe.type;
  request.m_transfer.endpoint = pipe.endpoint;
  // The bus only reads an OUT transfer's bytes.
  request.m_transfer.buffer = const_cast<uint8_t*>(buffer);
  request.m_transfer.length = size;
  request.m_reply = nullptr;
  Start(request, m_writes, context, callback);
}

void CUsbDevice::ControlAsync(CUsbRequest& request, const CUsbSetup& setup, uint8_t* data, void* context,
                              CUsbRequest::DoneFn callback) {
  // The clamped length also goes into the setup packet, so the device is asked for no more than
  // the request's own buffer holds: 64 becomes 16.
  const uint16_t length = std::min<uint16_t>(setup.length, CUsbRequest::kMaxControlData);
  uint8_t* const bytes = request.m_control.data();
  bytes[0] = setup.request_type;
  bytes[1] = setup.request;
  // The 16-bit fields go low byte first, as USB requires: 0x1234 is stored as 0x34, 0x12.
  bytes[2] = static_cast<uint8_t>(setup.value);
  bytes[3] = static_cast<uint8_t>(setup.value >> 8);
  bytes[4] = static_cast<uint8_t>(setup.index);
  bytes[5] = static_cast<uint8_t>(setup.index >> 8);
  bytes[6] = static_cast<uint8_t>(length);
  bytes[7] = static_cast<uint8_t>(length >> 8);
  const bool in = (setup.request_type & platform::kUsbEndpointIn) != 0;
  if (in) {
    std::memset(bytes + platform::kUsbSetupSize, 0, length);
  } else if (length > 0) {
    std::memcpy(bytes + platform::kUsbSetupSize, data, length);
  }
  // Data to send has been copied already, so the caller's buffer is free on return. For a read it
  // is written in the drain and must stay valid until the callback.
  request.m_reply = in ? data : nullptr;
  request.m_transfer.type = platform::UsbTransferType::kControl;
  request.m_transfer.endpoint = 0;
  request.m_transfer.buffer = bytes;
  request.m_transfer.length = platform::kUsbSetupSize + length;
  Start(request, m_control, context, callback);
}

void CUsbDevice::Start(CUsbRequest& request, SSLinkList& list, void* context, CUsbRequest::DoneFn callback) {
  request.context = context;
  request.callback = callback;
  request.length = 0;
  request.status = CUsbRequest::kDone;
  request.m_owner = this;
  request.m_transfer.context = &request;
  request.m_transfer.done = &CUsbDevice::TransferDone;
  request.m_transfer.actual = 0;
  request.m_transfer.status = platform::UsbTransferStatus::kCompleted;
  request.m_done.store(false, std::memory_order_relaxed);
  // The request is fully set and listed before it is submitted, since its completion may arrive on
  // the bus's thread before Submit returns.
  list.PushBack(&request);
  if (!m_handle || !m_handle->Submit(request.m_transfer)) {
    // Refused: it fails in the next drain, in its place in the list.
    request.m_transfer.status = platform::UsbTransferStatus::kFailed;
    request.m_done.store(true, std::memory_order_release);
    m_signal.Post();
  }
}

void CUsbDevice::TransferDone(void* context, platform::UsbTransfer&) {
  // The bus's thread: note and wake the host, nothing more.
  auto* const request = static_cast<CUsbRequest*>(context);
  // The owner is read before the flag is set: from then on the drain may call back, and the caller
  // may reuse or free the request.
  CUsbDevice* const owner = request->m_owner;
  request->m_done.store(true, std::memory_order_release);
  owner->m_signal.Post();
}

void CUsbDevice::Drain() {
  for (SSLinkList* list : {&m_reads, &m_writes, &m_control}) {
    while (auto* request = static_cast<CUsbRequest*>(list->First())) {
      // If the second read finishes before the first, both stay listed; the drain after the first
      // one completes reports them together.
      if (!request->IsDone()) break;
      // Unlinking comes before the callback, so the callback can start the same request again.
      list->PopFront();
      const platform::UsbTransfer& transfer = request->m_transfer;
      switch (transfer.status) {
        case platform::UsbTransferStatus::kCompleted:
          request->status = CUsbRequest::kDone;
          request->length = transfer.actual;
          break;
        case platform::UsbTransferStatus::kStalled:
          request->status = CUsbRequest::kStalled;
          break;
        default:
          request->status = CUsbRequest::kFailed;
          break;
      }
      if (request->status == CUsbRequest::kDone && request->m_reply) {
        // Takes the setup bytes off the transfer length: a two-byte read has a length of 10 and
        // room for 2, which caps the copy whatever count the bus reports.
        const uint32_t room = transfer.length - platform::kUsbSetupSize;
        request->length = std::min(request->length, room);
        std::memcpy(request->m_reply, request->m_control.data() + platform::kUsbSetupSize, request->length);
      }
      if (request->callback) request->callback(request->context, *request);
    }
  }
}

LMessage CUsbDevice::Handle(const LMessage& in) {
  if (in.Is(LAsyncSignal_X) && in.Origin() == &m_signal) {
    Drain();
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}
