// The USB bus, as the DMX interface code sees it: a walk over the devices
// present with their descriptors, opening one interface of a device by its
// path, asynchronous transfers on its endpoints, and notes when a device
// arrives or leaves.
// A device's path is its system name ("1-1.4": bus 1, ports 1 and 4); an
// interface's path adds the configuration value and interface number
// ("1-1.4:1.0"). Opening a device path takes its configuration's first
// interface. Paths do not change between boots as long as the device stays
// in the same port.
// Transfers complete on the backend's own thread: the completion function
// runs there, once per submitted transfer, and must only note the result
// (no call back into the handle). Closing a handle cancels every transfer
// still under way and returns after each of their completion functions has
// run.
// The linked platform backend provides the bus (libusb on Linux); tests use
// the in-memory one of the headless backend.
// Threads: Devices, Open, WatchHotplug and StopHotplug on the main thread;
// Submit and Cancel on one thread at a time, also while Close runs on the
// main thread (a transfer submitted once Close began is refused); Close
// never from a completion function.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A class, subclass or protocol that a descriptor does not give.
inline constexpr int kUsbFieldMissing = -1;

// Endpoint transfer types (the low two bits of bmAttributes).
enum class UsbTransferType : uint8_t { kControl = 0, kIsochronous = 1, kBulk = 2, kInterrupt = 3 };

inline constexpr uint8_t kUsbEndpointIn = 0x80;  // direction bit of an endpoint address
inline constexpr uint32_t kUsbSetupSize = 8;     // a control transfer's setup packet

struct UsbInterfaceDesc {
  uint8_t number = 0;
  int cls = kUsbFieldMissing;
  int subclass = kUsbFieldMissing;
  int protocol = kUsbFieldMissing;
};

struct UsbDeviceDesc {
  std::string path;            // "1-1.4"
  uint8_t bus = 0;
  std::vector<uint8_t> ports;  // the port path from the root hub
  uint16_t vendor = 0;
  uint16_t product = 0;
  uint16_t release = 0;        // bcdDevice
  int cls = kUsbFieldMissing;
  int subclass = kUsbFieldMissing;
  int protocol = kUsbFieldMissing;
  std::string serial;          // the system's serial attribute; empty when missing or unreadable
  uint8_t configuration = 1;   // the active (or first) configuration's value
  // Of that configuration; empty when it cannot be read.
  std::vector<UsbInterfaceDesc> interfaces;
};

struct UsbEndpointDesc {
  uint8_t address = 0;  // number, with kUsbEndpointIn for IN
  UsbTransferType type = UsbTransferType::kBulk;
};

enum class UsbOpenResult : uint8_t {
  kOpen = 0,
  kFailed = 1,   // cannot be opened, claimed or configured
  kMissing = 2,  // no device or interface at that path
  kBusy = 3,     // claimed by another program or driver
  kDenied = 4,   // no permission to open the device node
};

enum class UsbTransferStatus : uint8_t { kCompleted = 0, kStalled = 1, kFailed = 2, kCancelled = 3 };

// One transfer, owned by the caller from Submit until its completion
// function has run. A control transfer's buffer starts with its 8-byte setup
// packet, followed by the data (wLength bytes).
struct UsbTransfer {
  using DoneFn = void (*)(void* context, UsbTransfer& transfer);

  UsbTransferType type = UsbTransferType::kBulk;
  uint8_t endpoint = 0;  // address with its direction bit; 0 for control
  uint8_t* buffer = nullptr;
  uint32_t length = 0;   // bytes to send or room to receive (setup included)
  void* context = nullptr;
  DoneFn done = nullptr;

  // Set before the completion function runs: the bytes transferred (for
  // control, those of the data stage) and how it ended.
  uint32_t actual = 0;
  UsbTransferStatus status = UsbTransferStatus::kCompleted;

  void* backend = nullptr;  // the backend's own record while submitted
};

// One claimed interface of an open device.
class UsbHandle {
 public:
  UsbHandle() = default;
  virtual ~UsbHandle() = default;
  UsbHandle(const UsbHandle&) = delete;
  UsbHandle& operator=(const UsbHandle&) = delete;

  // The interface's endpoints (first alternate setting), in descriptor order.
  virtual std::span<const UsbEndpointDesc> Endpoints() const = 0;
  virtual uint16_t Release() const = 0;
  // Starts the transfer; false when it was refused (its completion function
  // is not called).
  virtual bool Submit(UsbTransfer& transfer) = 0;
  // Asks a submitted transfer to end; it completes later as cancelled (or as
  // it finished meanwhile).
  virtual void Cancel(UsbTransfer& transfer) = 0;
  // Cancels every transfer, waits for their completion functions, releases
  // the interface and closes the device. Once closed, Submit refuses.
  virtual void Close() = 0;
};

class UsbBus {
 public:
  // A device of the watched vendor arrived (with its descriptors) or left
  // (only path, bus, ports and vendor are known). The backend's thread.
  using HotplugFn = std::function<void(const UsbDeviceDesc& device, bool arrived)>;

  UsbBus() = default;
  virtual ~UsbBus() = default;
  UsbBus(const UsbBus&) = delete;
  UsbBus& operator=(const UsbBus&) = delete;

  // Why the bus could not start ("LIBUSB_ERROR_OTHER"); empty when it runs.
  // A bus that did not start lists nothing and opens nothing.
  virtual std::string StartError() const = 0;
  // The devices present now; a device whose descriptor cannot be read is
  // left out.
  virtual std::vector<UsbDeviceDesc> Devices() = 0;
  // Opens and claims the interface named by the path.
  virtual std::unique_ptr<UsbHandle> Open(std::string_view path, UsbOpenResult& result) = 0;
  // Starts notes for devices of `vendor`; false when the system offers no
  // hotplug notes. One watch at a time.
  virtual bool WatchHotplug(uint16_t vendor, HotplugFn notify) = 0;
  // Ends the watch; returns after a note in progress has finished.
  virtual void StopHotplug() = 0;
};

}  // namespace platform
