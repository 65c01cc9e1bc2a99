// One USB DMX interface device as its I/O object uses it: opened by path,
// with asynchronous reads, writes and control requests on its pipes, and
// the process-wide bus every device opens on.
// Completions arrive on the bus's own thread, which only marks the request
// done and raises the device's signal; the drain then runs on the host (the
// worker) under the work lock and calls back, list by list (reads, then
// writes, then control), each list in the order its transfers started: a
// request finished early waits for the older ones of its list, never for
// another list's.
// Close cancels every transfer and waits for the bus to report each of
// them, without the work lock (the drain may run meanwhile); the requests
// still listed are then drained under the lock, so every callback has run
// when Close returns.
// Open, Close and the destructor on the main thread without the work lock;
// transfers are started on the worker or under the work lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/containers/link_list.h"
#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "platform/devices/usb.h"

// The bus the DMX interfaces are found and opened on; null: none (nothing
// is listed or opens). Installed once on the main thread before any device
// is used; the bus outlives every device.
void SetUsbBus(platform::UsbBus* bus);
platform::UsbBus* UsbBus();

class CUsbDevice;

// A transfer request, owned by its caller; reused once its callback ran.
struct CUsbRequest : public SSLink {
  enum Status : uint32_t { kDone = 0, kFailed = 1, kStalled = 2 };
  using DoneFn = void (*)(void* context, CUsbRequest& request);
  static constexpr uint32_t kMaxControlData = 16;

  void* context = nullptr;
  DoneFn callback = nullptr;
  uint32_t length = 0;  // bytes transferred, once done
  uint32_t status = kDone;

  bool IsDone() const noexcept { return m_done.load(std::memory_order_acquire); }

 private:
  friend class CUsbDevice;
  CUsbDevice* m_owner = nullptr;
  std::atomic<bool> m_done{false};
  platform::UsbTransfer m_transfer;
  uint8_t* m_reply = nullptr;  // where a control read's data goes
  std::array<uint8_t, platform::kUsbSetupSize + kMaxControlData> m_control{};
};

// A control request's setup packet.
struct CUsbSetup {
  uint8_t request_type = 0;
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;
};

class CUsbDevice : public LHandler {
 public:
  enum OpenResult : int { kOpen = 0, kFailed = 1, kMissing = 2, kBusy = 3 };

  struct Pipe {
    uint8_t endpoint = 0;  // address, direction bit included
    platform::UsbTransferType type = platform::UsbTransferType::kBulk;
    bool in = false;
    uint8_t number = 0;  // endpoint number without direction
  };

  CUsbDevice(LHandler* parent, LAsyncHost* host) noexcept : LHandler(parent), m_host(host), m_signal(this, host) {}
  ~CUsbDevice() override;

  bool IsOpen() const noexcept { return m_handle != nullptr; }
  // 0 open, 1 failed (refused access also writes a log line naming the
  // device and the udev rule), 2 nothing at that path, 3 held by another
  // program or driver.
  int Open(std::string_view path);
  void Close();

  // The open interface's endpoint at `index`; false past the last.
  bool GetPipeInfo(size_t index, Pipe& pipe) const noexcept;
  uint32_t GetReleaseNumber() const noexcept;

  // Start a transfer; when there is no device or it is refused the request
  // completes (in the next drain) with status 1 and length 0.
  void ReadAsync(CUsbRequest& request, const Pipe& pipe, uint8_t* buffer, uint32_t size, void* context,
                 CUsbRequest::DoneFn callback);
  void WriteAsync(CUsbRequest& request, const Pipe& pipe, const uint8_t* buffer, uint32_t size, void* context,
                  CUsbRequest::DoneFn callback);
  // `data` holds what is sent, or receives the reply (setup.length bytes,
  // at most kMaxControlData).
  void ControlAsync(CUsbRequest& request, const CUsbSetup& setup, uint8_t* data, void* context,
                    CUsbRequest::DoneFn callback);

  // "LAsyncSignal_X" from its signal: the drain.
  LMessage Handle(const LMessage& in) override;

 private:
  void Start(CUsbRequest& request, SSLinkList& list, void* context, CUsbRequest::DoneFn callback);
  void Drain();
  static void TransferDone(void* context, platform::UsbTransfer& transfer);

  LAsyncHost* const m_host;
  LAsyncSignal m_signal;
  std::unique_ptr<platform::UsbHandle> m_handle;
  SSLinkList m_reads;
  SSLinkList m_writes;
  SSLinkList m_control;
};
