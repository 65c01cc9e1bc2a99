// An in-memory USB bus for tests: devices with scripted descriptors, serials,
// endpoints and open outcomes; transfers that stay under way until the test
// completes them (in any order, from any thread); plugging and unplugging.
// Completion functions run on the thread that completes, cancels or closes,
// under the bus's mutex (as a backend thread would run them one at a time).
// Any thread; every call takes the bus's mutex.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices/usb.h"

namespace platform::headless {

class FakeUsbHandle;

class FakeUsbBus final : public UsbBus {
 public:
  // What a test scripts for one device.
  struct Device {
    UsbDeviceDesc desc;
    // Endpoints by interface number (a device path opens the first listed
    // interface's).
    std::map<uint8_t, std::vector<UsbEndpointDesc>> endpoints;
    UsbOpenResult open_result = UsbOpenResult::kOpen;  // what opening answers
  };

  // A transfer as it was submitted: its endpoint, type and the bytes sent
  // (for control: setup and data).
  struct Sent {
    uint8_t endpoint = 0;
    UsbTransferType type = UsbTransferType::kBulk;
    std::vector<uint8_t> bytes;
  };

  FakeUsbBus();
  ~FakeUsbBus() override;

  // A device of the common kind: vendor-specific interface 0 (class 255,
  // subclass 2, the given protocol) with a bulk OUT endpoint 2 and a bulk
  // IN endpoint 0x81.
  static Device DmxDevice(std::string path, uint16_t vendor, uint16_t product, std::string serial,
                          int protocol = 0);

  // ---- UsbBus
  std::string StartError() const override;
  std::vector<UsbDeviceDesc> Devices() override;
  std::unique_ptr<UsbHandle> Open(std::string_view path, UsbOpenResult& result) override;
  bool WatchHotplug(uint16_t vendor, HotplugFn notify) override;
  void StopHotplug() override;

  // ---- Scripting
  void SetStartError(std::string error);
  void SetHotplugOffered(bool offered);
  // Adds the device (and tells the hotplug watch, when the vendor matches).
  void Plug(Device device);
  // Removes it: transfers under way on it fail, later ones are refused, the
  // watch is told.
  void Unplug(std::string_view path);
  // What opening the device at `path` answers from now on.
  void SetOpenResult(std::string_view path, UsbOpenResult result);
  // The next Submit anywhere is refused.
  void RefuseNextSubmit();
  // OUT and control transfers complete as soon as they are submitted.
  void SetAutoCompleteOut(bool on);
  // Keep a copy of what each transfer sends (on by default).
  void SetRecording(bool on);

  // ---- Transfers
  // Those under way, oldest first.
  std::vector<UsbTransfer*> Pending();
  // The oldest under way on that endpoint address, or null.
  UsbTransfer* Oldest(uint8_t endpoint);
  // Completes a transfer under way (ignored when it is not): IN transfers
  // receive `bytes` (cut to their room), OUT ones count their whole length.
  void Complete(UsbTransfer* transfer, UsbTransferStatus status, std::span<const uint8_t> bytes = {});
  // Everything sent so far, oldest first; TakeSent also forgets it.
  std::vector<Sent> TakeSent();
  size_t OpenHandles();
  size_t Submitted();

 private:
  friend class FakeUsbHandle;
  bool SubmitFrom(FakeUsbHandle* handle, UsbTransfer& transfer);
  void CancelFrom(FakeUsbHandle* handle, UsbTransfer& transfer);
  void CloseFrom(FakeUsbHandle* handle);
  // Mutex held. Unlinks and completes.
  void Finish(size_t index, UsbTransferStatus status, uint32_t actual);

  struct Underway {
    UsbTransfer* transfer;
    FakeUsbHandle* handle;
  };

  std::recursive_mutex m_mutex;
  std::string m_start_error;
  std::vector<Device> m_devices;
  std::vector<Underway> m_pending;
  std::vector<Sent> m_sent;
  std::vector<FakeUsbHandle*> m_handles;
  HotplugFn m_hotplug;
  uint16_t m_hotplug_vendor = 0;
  bool m_hotplug_offered = true;
  bool m_refuse_next = false;
  bool m_auto_complete_out = false;
  bool m_recording = true;
  size_t m_submitted = 0;
};

}  // namespace platform::headless
