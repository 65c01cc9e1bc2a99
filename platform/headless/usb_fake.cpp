#include "platform/headless/usb_fake.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::headless {

class FakeUsbHandle final : public UsbHandle {
 public:
  FakeUsbHandle(FakeUsbBus& bus, std::string device_path, std::vector<UsbEndpointDesc> endpoints, uint16_t release)
      : m_bus(bus), m_device_path(std::move(device_path)), m_endpoints(std::move(endpoints)), m_release(release) {}
  ~FakeUsbHandle() override { Close(); }

  std::span<const UsbEndpointDesc> Endpoints() const override { return m_endpoints; }
  uint16_t Release() const override { return m_release; }
  bool Submit(UsbTransfer& transfer) override { return m_bus.SubmitFrom(this, transfer); }
  void Cancel(UsbTransfer& transfer) override { m_bus.CancelFrom(this, transfer); }
  void Close() override { m_bus.CloseFrom(this); }

  const std::string& DevicePath() const noexcept { return m_device_path; }
  bool closed = false;
  bool gone = false;  // its device was unplugged

 private:
  FakeUsbBus& m_bus;
  const std::string m_device_path;
  const std::vector<UsbEndpointDesc> m_endpoints;
  const uint16_t m_release;
};

FakeUsbBus::FakeUsbBus() {
  m_pending.reserve(64);
  m_sent.reserve(64);
}

FakeUsbBus::~FakeUsbBus() = default;

FakeUsbBus::Device FakeUsbBus::DmxDevice(std::string path, uint16_t vendor, uint16_t product, std::string serial,
                                         int protocol) {
  Device device;
  device.desc.path = std::move(path);
  device.desc.bus = 1;
  device.desc.ports = {1};
  device.desc.vendor = vendor;
  device.desc.product = product;
  device.desc.release = 0x0104;
  device.desc.cls = 0;
  device.desc.subclass = 0;
  device.desc.protocol = 0;
  device.desc.serial = std::move(serial);
  device.desc.interfaces = {{0, 255, 2, protocol}};
  device.endpoints[0] = {{0x02, UsbTransferType::kBulk}, {0x81, UsbTransferType::kBulk}};
  return device;
}

std::string FakeUsbBus::StartError() const {
  auto& self = const_cast<FakeUsbBus&>(*this);
  std::lock_guard lock(self.m_mutex);
  return m_start_error;
}

std::vector<UsbDeviceDesc> FakeUsbBus::Devices() {
  std::lock_guard lock(m_mutex);
  std::vector<UsbDeviceDesc> devices;
  if (!m_start_error.empty()) return devices;
  for (const Device& device : m_devices) devices.push_back(device.desc);
  return devices;
}

std::unique_ptr<UsbHandle> FakeUsbBus::Open(std::string_view path, UsbOpenResult& result) {
  std::lock_guard lock(m_mutex);
  result = UsbOpenResult::kMissing;
  if (!m_start_error.empty()) return nullptr;
  const size_t colon = path.find(':');
  const std::string_view device_path = path.substr(0, colon);
  for (const Device& device : m_devices) {
    if (device.desc.path != device_path) continue;
    // "name:configuration.interface", or the first interface.
    const std::vector<UsbEndpointDesc>* endpoints = nullptr;
    if (colon == std::string_view::npos) {
      if (!device.endpoints.empty()) endpoints = &device.endpoints.begin()->second;
    } else {
      const std::string_view rest = path.substr(colon + 1);
      const size_t dot = rest.find('.');
      if (dot == std::string_view::npos) return nullptr;
      uint32_t number = 0;
      for (const char c : rest.substr(dot + 1)) {
        if (c < '0' || c > '9') return nullptr;
        number = number * 10 + static_cast<uint32_t>(c - '0');
      }
      const auto found = device.endpoints.find(static_cast<uint8_t>(number));
      if (found != device.endpoints.end()) endpoints = &found->second;
    }
    if (!endpoints) return nullptr;
    result = device.open_result;
    if (result != UsbOpenResult::kOpen) return nullptr;
    auto handle = std::make_unique<FakeUsbHandle>(*this, device.desc.path, *endpoints, device.desc.release);
    m_handles.push_back(handle.get());
    return handle;
  }
  return nullptr;
}

bool FakeUsbBus::WatchHotplug(uint16_t vendor, HotplugFn notify) {
  std::lock_guard lock(m_mutex);
  if (!m_hotplug_offered || !m_start_error.empty()) return false;
  m_hotplug_vendor = vendor;
  m_hotplug = std::move(notify);
  return true;
}

void FakeUsbBus::StopHotplug() {
  std::lock_guard lock(m_mutex);
  m_hotplug = nullptr;
}

void FakeUsbBus::SetStartError(std::string error) {
  std::lock_guard lock(m_mutex);
  m_start_error = std::move(error);
}

void FakeUsbBus::SetHotplugOffered(bool offered) {
  std::lock_guard lock(m_mutex);
  m_hotplug_offered = offered;
}

void FakeUsbBus::Plug(Device device) {
  std::lock_guard lock(m_mutex);
  m_devices.push_back(std::move(device));
  const UsbDeviceDesc& desc = m_devices.back().desc;
  if (m_hotplug && desc.vendor == m_hotplug_vendor) m_hotplug(desc, true);
}

void FakeUsbBus::Unplug(std::string_view path) {
  std::lock_guard lock(m_mutex);
  const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                  [&](const Device& device) { return device.desc.path == path; });
  if (found == m_devices.end()) return;
  UsbDeviceDesc left;
  left.path = found->desc.path;
  left.bus = found->desc.bus;
  left.ports = found->desc.ports;
  left.vendor = found->desc.vendor;
  m_devices.erase(found);
  for (FakeUsbHandle* handle : m_handles) {
    if (handle->DevicePath() == path) handle->gone = true;
  }
  for (size_t index = 0; index < m_pending.size();) {
    if (m_pending[index].handle->gone) {
      Finish(index, UsbTransferStatus::kFailed, 0);
    } else {
      ++index;
    }
  }
  if (m_hotplug && left.vendor == m_hotplug_vendor) m_hotplug(left, false);
}

void FakeUsbBus::SetOpenResult(std::string_view path, UsbOpenResult result) {
  std::lock_guard lock(m_mutex);
  for (Device& device : m_devices) {
    if (device.desc.path == path) device.open_result = result;
  }
}

void FakeUsbBus::RefuseNextSubmit() {
  std::lock_guard lock(m_mutex);
  m_refuse_next = true;
}

void FakeUsbBus::SetAutoCompleteOut(bool on) {
  std::lock_guard lock(m_mutex);
  m_auto_complete_out = on;
}

void FakeUsbBus::SetRecording(bool on) {
  std::lock_guard lock(m_mutex);
  m_recording = on;
}

std::vector<UsbTransfer*> FakeUsbBus::Pending() {
  std::lock_guard lock(m_mutex);
  std::vector<UsbTransfer*> transfers;
  for (const Underway& pending : m_pending) transfers.push_back(pending.transfer);
  return transfers;
}

UsbTransfer* FakeUsbBus::Oldest(uint8_t endpoint) {
  std::lock_guard lock(m_mutex);
  for (const Underway& pending : m_pending) {
    if (pending.transfer->endpoint == endpoint) return pending.transfer;
  }
  return nullptr;
}

void FakeUsbBus::Complete(UsbTransfer* transfer, UsbTransferStatus status, std::span<const uint8_t> bytes) {
  std::lock_guard lock(m_mutex);
  for (size_t index = 0; index < m_pending.size(); ++index) {
    if (m_pending[index].transfer != transfer) continue;
    uint32_t actual = 0;
    const bool in = (transfer->endpoint & kUsbEndpointIn) != 0 ||
                    (transfer->type == UsbTransferType::kControl && transfer->length >= kUsbSetupSize &&
                     (transfer->buffer[0] & kUsbEndpointIn) != 0);
    if (status == UsbTransferStatus::kCompleted) {
      const uint32_t offset = transfer->type == UsbTransferType::kControl ? kUsbSetupSize : 0;
      const uint32_t room = transfer->length > offset ? transfer->length - offset : 0;
      if (in) {
        actual = std::min<uint32_t>(room, static_cast<uint32_t>(bytes.size()));
        if (actual > 0) std::memcpy(transfer->buffer + offset, bytes.data(), actual);
      } else {
        actual = room;
      }
    }
    Finish(index, status, actual);
    return;
  }
}

std::vector<FakeUsbBus::Sent> FakeUsbBus::TakeSent() {
  std::lock_guard lock(m_mutex);
  std::vector<Sent> sent = std::move(m_sent);
  m_sent.clear();
  return sent;
}

size_t FakeUsbBus::OpenHandles() {
  std::lock_guard lock(m_mutex);
  return m_handles.size();
}

size_t FakeUsbBus::Submitted() {
  std::lock_guard lock(m_mutex);
  return m_submitted;
}

bool FakeUsbBus::SubmitFrom(FakeUsbHandle* handle, UsbTransfer& transfer) {
  std::lock_guard lock(m_mutex);
  if (handle->closed || handle->gone || m_refuse_next) {
    m_refuse_next = false;
    return false;
  }
  ++m_submitted;
  const bool control = transfer.type == UsbTransferType::kControl;
  const bool out = control ? (transfer.buffer[0] & kUsbEndpointIn) == 0 : (transfer.endpoint & kUsbEndpointIn) == 0;
  if (m_recording && (out || control)) {
    // Sent: the whole buffer out, or the setup packet of a control read.
    const uint32_t count = out ? transfer.length : kUsbSetupSize;
    m_sent.push_back({transfer.endpoint, transfer.type, std::vector<uint8_t>(transfer.buffer, transfer.buffer + count)});
  }
  m_pending.push_back({&transfer, handle});
  if (out && m_auto_complete_out) {
    Finish(m_pending.size() - 1, UsbTransferStatus::kCompleted, transfer.length - (control ? kUsbSetupSize : 0));
  }
  return true;
}

void FakeUsbBus::CancelFrom(FakeUsbHandle* handle, UsbTransfer& transfer) {
  std::lock_guard lock(m_mutex);
  for (size_t index = 0; index < m_pending.size(); ++index) {
    if (m_pending[index].transfer == &transfer && m_pending[index].handle == handle) {
      Finish(index, UsbTransferStatus::kCancelled, 0);
      return;
    }
  }
}

void FakeUsbBus::CloseFrom(FakeUsbHandle* handle) {
  std::lock_guard lock(m_mutex);
  for (size_t index = 0; index < m_pending.size();) {
    if (m_pending[index].handle == handle) {
      Finish(index, UsbTransferStatus::kCancelled, 0);
    } else {
      ++index;
    }
  }
  handle->closed = true;
  std::erase(m_handles, handle);
}

void FakeUsbBus::Finish(size_t index, UsbTransferStatus status, uint32_t actual) {
  UsbTransfer* const transfer = m_pending[index].transfer;
  m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
  transfer->status = status;
  transfer->actual = actual;
  if (transfer->done) transfer->done(transfer->context, *transfer);
}

}  // namespace platform::headless
