#include "platform/linux/usb_libusb.h"

#include <fcntl.h>
#include <libusb-1.0/libusb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform::libusb {

namespace {

constexpr int kMaxPortDepth = 7;

// "1-1.4" from bus 1 and ports {1, 4}; a root hub is "usb1".
std::string DevicePath(libusb_device* device) {
  const uint8_t bus = libusb_get_bus_number(device);
  uint8_t ports[kMaxPortDepth];
  const int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
  if (depth <= 0) return "usb" + std::to_string(bus);
  std::string path = std::to_string(bus) + "-";
  for (int index = 0; index < depth; ++index) {
    if (index > 0) path += '.';
    path += std::to_string(ports[index]);
  }
  return path;
}

// The active configuration, or the first one.
libusb_config_descriptor* ConfigOf(libusb_device* device) {
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(device, &config) == 0) return config;
  if (libusb_get_config_descriptor(device, 0, &config) == 0) return config;
  return nullptr;
}

// False when the device descriptor cannot be read.
bool Describe(libusb_device* device, bool with_serial, UsbDeviceDesc& desc) {
  libusb_device_descriptor descriptor{};
  if (libusb_get_device_descriptor(device, &descriptor) != 0) return false;
  desc.path = DevicePath(device);
  desc.bus = libusb_get_bus_number(device);
  uint8_t ports[kMaxPortDepth];
  const int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
  desc.ports.assign(ports, ports + std::max(depth, 0));
  desc.vendor = descriptor.idVendor;
  desc.product = descriptor.idProduct;
  desc.release = descriptor.bcdDevice;
  desc.cls = descriptor.bDeviceClass;
  desc.subclass = descriptor.bDeviceSubClass;
  desc.protocol = descriptor.bDeviceProtocol;
  if (with_serial) desc.serial = ReadSysfsAttribute(std::string(kSysfsUsbDevices) + "/" + desc.path + "/serial");
  if (libusb_config_descriptor* config = ConfigOf(device)) {
    desc.configuration = config->bConfigurationValue;
    for (uint8_t index = 0; index < config->bNumInterfaces; ++index) {
      const libusb_interface& interface = config->interface[index];
      if (interface.num_altsetting < 1) continue;
      const libusb_interface_descriptor& alt = interface.altsetting[0];
      desc.interfaces.push_back({alt.bInterfaceNumber, alt.bInterfaceClass, alt.bInterfaceSubClass,
                                 alt.bInterfaceProtocol});
    }
    libusb_free_config_descriptor(config);
  }
  return true;
}

// A short run of decimal digits (checked by the caller); 256 when too long.
int Digits(std::string_view text) {
  int value = 0;
  for (const char digit : text) {
    value = value * 10 + (digit - '0');
    if (value > 255) return 256;
  }
  return value;
}

UsbOpenResult OpenResultOf(int error) {
  switch (error) {
    case LIBUSB_ERROR_BUSY:
      return UsbOpenResult::kBusy;
    case LIBUSB_ERROR_ACCESS:
      return UsbOpenResult::kDenied;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
      return UsbOpenResult::kMissing;
    default:
      return UsbOpenResult::kFailed;
  }
}

class LibusbHandle;

// One caller's transfer and the libusb transfer that carries it, kept until
// the handle closes.
struct Record {
  LibusbHandle* handle = nullptr;
  UsbTransfer* transfer = nullptr;
  libusb_transfer* carrier = nullptr;
  bool in_flight = false;
};

class LibusbHandle final : public UsbHandle {
 public:
  LibusbHandle(libusb_device_handle* device, int interface, std::vector<UsbEndpointDesc> endpoints,
               uint16_t release)
      : m_device(device), m_interface(interface), m_endpoints(std::move(endpoints)), m_release(release) {}
  ~LibusbHandle() override {
    Close();
    for (const std::unique_ptr<Record>& record : m_records) libusb_free_transfer(record->carrier);
  }

  std::span<const UsbEndpointDesc> Endpoints() const override { return m_endpoints; }
  uint16_t Release() const override { return m_release; }

  bool Submit(UsbTransfer& transfer) override {
    std::lock_guard lock(m_mutex);
    if (m_closing) return false;
    Record* record = Find(transfer);
    if (!record) {
      libusb_transfer* carrier = libusb_alloc_transfer(0);
      if (!carrier) return false;
      m_records.push_back(std::make_unique<Record>(Record{this, &transfer, carrier, false}));
      record = m_records.back().get();
    }
    if (record->in_flight) return false;
    libusb_transfer* const carrier = record->carrier;
    switch (transfer.type) {
      case UsbTransferType::kControl:
        libusb_fill_control_transfer(carrier, m_device, transfer.buffer, &LibusbHandle::Done, record, 0);
        break;
      case UsbTransferType::kInterrupt:
        libusb_fill_interrupt_transfer(carrier, m_device, transfer.endpoint, transfer.buffer,
                                       static_cast<int>(transfer.length), &LibusbHandle::Done, record, 0);
        break;
      default:
        libusb_fill_bulk_transfer(carrier, m_device, transfer.endpoint, transfer.buffer,
                                  static_cast<int>(transfer.length), &LibusbHandle::Done, record, 0);
        break;
    }
    carrier->flags = 0;  // no zero-length packet after a full one
    if (libusb_submit_transfer(carrier) != 0) return false;
    record->in_flight = true;
    ++m_in_flight;
    return true;
  }

  void Cancel(UsbTransfer& transfer) override {
    std::lock_guard lock(m_mutex);
    if (Record* record = Find(transfer); record && record->in_flight) libusb_cancel_transfer(record->carrier);
  }

  void Close() override {
    {
      std::unique_lock lock(m_mutex);
      if (m_closing) return;
      m_closing = true;
      for (const std::unique_ptr<Record>& record : m_records) {
        if (record->in_flight) libusb_cancel_transfer(record->carrier);
      }
      // The event thread reports each cancelled transfer.
      m_idle.wait(lock, [this] { return m_in_flight == 0; });
    }
    libusb_release_interface(m_device, m_interface);
    libusb_close(m_device);
  }

 private:
  Record* Find(const UsbTransfer& transfer) {
    for (const std::unique_ptr<Record>& record : m_records) {
      if (record->transfer == &transfer) return record.get();
    }
    return nullptr;
  }

  // The event thread.
  static void LIBUSB_CALL Done(libusb_transfer* carrier) {
    auto* const record = static_cast<Record*>(carrier->user_data);
    UsbTransfer& transfer = *record->transfer;
    transfer.actual = static_cast<uint32_t>(std::max(carrier->actual_length, 0));
    switch (carrier->status) {
      case LIBUSB_TRANSFER_COMPLETED:
        transfer.status = UsbTransferStatus::kCompleted;
        break;
      case LIBUSB_TRANSFER_STALL:
        transfer.status = UsbTransferStatus::kStalled;
        break;
      case LIBUSB_TRANSFER_CANCELLED:
        transfer.status = UsbTransferStatus::kCancelled;
        break;
      default:
        transfer.status = UsbTransferStatus::kFailed;
        break;
    }
    LibusbHandle* const handle = record->handle;
    std::lock_guard lock(handle->m_mutex);
    record->in_flight = false;
    if (transfer.done) transfer.done(transfer.context, transfer);
    --handle->m_in_flight;
    handle->m_idle.notify_all();
  }

  libusb_device_handle* const m_device;
  const int m_interface;
  const std::vector<UsbEndpointDesc> m_endpoints;
  const uint16_t m_release;
  std::mutex m_mutex;
  std::condition_variable m_idle;
  std::vector<std::unique_ptr<Record>> m_records;
  size_t m_in_flight = 0;
  bool m_closing = false;
};

class LibusbBus final : public UsbBus {
 public:
  LibusbBus() {
    const int result = libusb_init(&m_context);
    if (result != 0) {
      m_error = libusb_error_name(result);
      m_context = nullptr;
      return;
    }
    m_events = std::thread([this] {
      while (!m_stop.load(std::memory_order_acquire)) libusb_handle_events_completed(m_context, nullptr);
    });
  }

  ~LibusbBus() override {
    if (!m_context) return;
    StopHotplug();
    m_stop.store(true, std::memory_order_release);
    libusb_interrupt_event_handler(m_context);
    m_events.join();
    libusb_exit(m_context);
  }

  std::string StartError() const override { return m_error; }

  std::vector<UsbDeviceDesc> Devices() override {
    std::vector<UsbDeviceDesc> devices;
    if (!m_context) return devices;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    for (ssize_t index = 0; index < count; ++index) {
      UsbDeviceDesc desc;
      if (Describe(list[index], true, desc)) devices.push_back(std::move(desc));
    }
    if (list) libusb_free_device_list(list, 1);
    return devices;
  }

  std::unique_ptr<UsbHandle> Open(std::string_view path, UsbOpenResult& result) override {
    result = UsbOpenResult::kMissing;
    if (!m_context) return nullptr;
    const size_t colon = path.find(':');
    const std::string_view device_path = path.substr(0, colon);
    int wanted_config = -1;
    int wanted_interface = -1;
    if (colon != std::string_view::npos) {
      // "<configuration>.<interface>"
      const std::string rest(path.substr(colon + 1));
      const size_t dot = rest.find('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 >= rest.size()) return nullptr;
      if (rest.find_first_not_of("0123456789.") != std::string::npos || rest.find('.', dot + 1) != std::string::npos) {
        return nullptr;
      }
      wanted_config = Digits(std::string_view(rest).substr(0, dot));
      wanted_interface = Digits(std::string_view(rest).substr(dot + 1));
      if (wanted_config > 255 || wanted_interface > 255) return nullptr;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    libusb_device* device = nullptr;
    for (ssize_t index = 0; index < count && !device; ++index) {
      if (DevicePath(list[index]) == device_path) device = libusb_ref_device(list[index]);
    }
    if (list) libusb_free_device_list(list, 1);
    if (!device) return nullptr;
    std::unique_ptr<UsbHandle> handle = OpenDevice(device, wanted_config, wanted_interface, result);
    libusb_unref_device(device);
    return handle;
  }

  bool WatchHotplug(uint16_t vendor, HotplugFn notify) override {
    if (!m_context || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return false;
    {
      std::lock_guard lock(m_hotplug_mutex);
      m_notify = std::move(notify);
    }
    const int result = libusb_hotplug_register_callback(
        m_context, static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), vendor, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        &LibusbBus::Hotplug, this, &m_hotplug_handle);
    m_hotplug_registered = result == LIBUSB_SUCCESS;
    return m_hotplug_registered;
  }

  void StopHotplug() override {
    {
      std::lock_guard lock(m_hotplug_mutex);
      m_notify = nullptr;
    }
    if (m_hotplug_registered) libusb_hotplug_deregister_callback(m_context, m_hotplug_handle);
    m_hotplug_registered = false;
  }

 private:
  std::unique_ptr<UsbHandle> OpenDevice(libusb_device* device, int wanted_config, int wanted_interface,
                                        UsbOpenResult& result) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0) {
      result = UsbOpenResult::kFailed;
      return nullptr;
    }
    libusb_device_handle* handle = nullptr;
    if (const int error = libusb_open(device, &handle); error != 0) {
      result = OpenResultOf(error);
      return nullptr;
    }
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // The configuration named by the path, or the first one.
    libusb_config_descriptor* config = nullptr;
    if (wanted_config >= 0) {
      libusb_get_config_descriptor_by_value(device, static_cast<uint8_t>(wanted_config), &config);
    } else {
      libusb_get_config_descriptor(device, 0, &config);
    }
    result = UsbOpenResult::kFailed;
    if (!config) {
      result = wanted_config >= 0 ? UsbOpenResult::kMissing : UsbOpenResult::kFailed;
      libusb_close(handle);
      return nullptr;
    }
    const libusb_interface_descriptor* alt = nullptr;
    for (uint8_t index = 0; index < config->bNumInterfaces && !alt; ++index) {
      const libusb_interface& interface = config->interface[index];
      if (interface.num_altsetting < 1) continue;
      if (wanted_interface < 0 || interface.altsetting[0].bInterfaceNumber == wanted_interface) {
        alt = &interface.altsetting[0];
      }
    }
    if (!alt) {
      if (wanted_interface >= 0) result = UsbOpenResult::kMissing;
      libusb_free_config_descriptor(config);
      libusb_close(handle);
      return nullptr;
    }
    int active = 0;
    int error = libusb_get_configuration(handle, &active);
    if (error == 0 && active != config->bConfigurationValue) {
      error = libusb_set_configuration(handle, config->bConfigurationValue);
    }
    const int number = alt->bInterfaceNumber;
    if (error == 0) error = libusb_claim_interface(handle, number);
    if (error != 0) {
      result = OpenResultOf(error);
      if (result == UsbOpenResult::kMissing) result = UsbOpenResult::kFailed;
      if (error == LIBUSB_ERROR_NO_DEVICE) result = UsbOpenResult::kMissing;
      libusb_free_config_descriptor(config);
      libusb_close(handle);
      return nullptr;
    }
    std::vector<UsbEndpointDesc> endpoints;
    for (uint8_t index = 0; index < alt->bNumEndpoints; ++index) {
      const libusb_endpoint_descriptor& endpoint = alt->endpoint[index];
      endpoints.push_back({endpoint.bEndpointAddress, static_cast<UsbTransferType>(endpoint.bmAttributes & 3)});
    }
    libusb_free_config_descriptor(config);
    result = UsbOpenResult::kOpen;
    return std::make_unique<LibusbHandle>(handle, number, std::move(endpoints), descriptor.bcdDevice);
  }

  // The event thread. Descriptors of a device that left cannot be read any
  // more: it is told with what is known.
  static int LIBUSB_CALL Hotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self) {
    auto* const bus = static_cast<LibusbBus*>(self);
    const bool arrived = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
    UsbDeviceDesc desc;
    if (!arrived || !Describe(device, false, desc)) {
      desc = UsbDeviceDesc();
      desc.path = DevicePath(device);
      desc.bus = libusb_get_bus_number(device);
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(device, &descriptor) == 0) desc.vendor = descriptor.idVendor;
    }
    std::lock_guard lock(bus->m_hotplug_mutex);
    if (bus->m_notify) bus->m_notify(desc, arrived);
    return 0;  // keep the callback
  }

  libusb_context* m_context = nullptr;
  std::string m_error;
  std::thread m_events;
  std::atomic<bool> m_stop{false};
  std::mutex m_hotplug_mutex;
  HotplugFn m_notify;
  libusb_hotplug_callback_handle m_hotplug_handle = 0;
  bool m_hotplug_registered = false;
};

}  // namespace

std::unique_ptr<UsbBus> NewLibusbBus() { return std::make_unique<LibusbBus>(); }

std::string ReadSysfsAttribute(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct stat info {};
  std::string text;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[kSysfsAttributeMax];
    const ssize_t length = read(fd, buffer, sizeof buffer);
    if (length > 0) text.assign(buffer, static_cast<size_t>(length));
  }
  close(fd);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace platform::libusb
