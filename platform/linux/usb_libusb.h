// The USB bus through libusb-1.0: the device walk with descriptors (serials
// read from sysfs, so listing needs no permission on the device nodes),
// opening and claiming an interface (kernel drivers detached while claimed),
// bulk, interrupt and control transfers completed on a dedicated event
// thread, and hotplug notes where the system offers them.
// When libusb cannot start (no usbfs in a sandbox) the bus answers
// StartError with libusb's error name and lists nothing.
// Threads: as platform::UsbBus (platform/devices/usb.h).
#pragma once

#include <memory>
#include <string>

#include "platform/devices/usb.h"

namespace platform::libusb {

inline constexpr const char* kSysfsUsbDevices = "/sys/bus/usb/devices";
inline constexpr size_t kSysfsAttributeMax = 256;

std::unique_ptr<UsbBus> NewLibusbBus();

// The text of a sysfs attribute without its trailing line end; empty when
// it is missing, unreadable or no regular file (read without blocking, at
// most kSysfsAttributeMax bytes).
std::string ReadSysfsAttribute(const std::string& path);

}  // namespace platform::libusb
