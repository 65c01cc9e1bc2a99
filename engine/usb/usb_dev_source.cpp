/*
 * Turns descriptions of bus devices into device list entries, with no state kept between calls.
 * UsbDmxEntries skips other vendors, works out the product and serial keys once per device, then
 * gives an entry for the device itself and for each interface whose class matches. The shared keys
 * are what later let the list recognise interfaces of one device.
 */
#include "engine/usb/usb_dev_source.h"

#include <string>

#include "foundation/text/crc16.h"
#include "foundation/text/numbers.h"

namespace {

constexpr size_t kSerialKeyLength = 4;
constexpr size_t kMaxLocationDepth = 6;

LStr ProductKey(uint16_t product) { return LStr(FormatHex(product, false, false, 4).View()); }

}  // namespace

bool IsUsbDmxClass(int cls, int subclass) noexcept {
  return cls != platform::kUsbFieldMissing && subclass != platform::kUsbFieldMissing && cls >= kUsbDmxClass &&
         subclass == kUsbDmxSubclass;
}

// Makes the same tests as UsbDmxEntries, so it is true exactly when that function would give at
// least one entry for the device; keep the two in step.
bool IsUsbDmxDevice(const platform::UsbDeviceDesc& device) noexcept {
  if (device.vendor != kUsbDmxVendorId) return false;
  if (IsUsbDmxClass(device.cls, device.subclass)) return true;
  for (const platform::UsbInterfaceDesc& interface : device.interfaces) {
    if (IsUsbDmxClass(interface.cls, interface.subclass)) return true;
  }
  return false;
}

std::optional<uint32_t> UsbLocationId(uint8_t bus, std::span<const uint8_t> ports) noexcept {
  if (ports.size() > kMaxLocationDepth) return std::nullopt;
  uint32_t location = static_cast<uint32_t>(bus) << 24;
  for (size_t depth = 0; depth < ports.size(); ++depth) {
    if (ports[depth] > 0x0f) return std::nullopt;
    // The first port lands in bits 20 to 23 and the sixth in bits 0 to 3. Bus 1 with ports 1 and 4
    // gives 0x01140000.
    location |= static_cast<uint32_t>(ports[depth]) << (20 - 4 * depth);
  }
  return location;
}

LStr UsbSerialKey(const platform::UsbDeviceDesc& device) {
  if (device.serial.size() == kSerialKeyLength) return LStr(device.serial);
  if (const std::optional<uint32_t> location = UsbLocationId(device.bus, device.ports)) {
    return LStr(FormatHex(*location, false, true, 8).View());
  }
  const uint16_t crc = Crc16Of({reinterpret_cast<const uint8_t*>(device.path.data()), device.path.size()});
  std::string digits(FormatULong(crc).View());
  // A 16-bit value has at most five decimal digits, so the count of zeros cannot go below three:
  // 4660 becomes 00004660.
  digits.insert(0, 8 - digits.size(), '0');
  return LStr(digits);
}

std::vector<CUsbDevEntry> UsbDmxEntries(std::span<const platform::UsbDeviceDesc> devices) {
  std::vector<CUsbDevEntry> entries;
  for (const platform::UsbDeviceDesc& device : devices) {
    if (device.vendor != kUsbDmxVendorId) continue;
    const LStr product = ProductKey(device.product);
    const LStr serial = UsbSerialKey(device);
    if (IsUsbDmxClass(device.cls, device.subclass)) {
      // If interface 0 matches as well, both entries have the same keys and number. This one comes
      // first, so a list filled in this order keeps it.
      entries.push_back({product, serial, 0, device.protocol == kUsbDmxDualProtocol, LStr(device.path)});
    }
    for (const platform::UsbInterfaceDesc& interface : device.interfaces) {
      if (!IsUsbDmxClass(interface.cls, interface.subclass)) continue;
      std::string path = device.path;
      path += ':';
      path += FormatULong(device.configuration).View();
      path += '.';
      path += FormatULong(interface.number).View();
      entries.push_back({product, serial, interface.number, interface.protocol == kUsbDmxDualProtocol, LStr(path)});
    }
  }
  return entries;
}
