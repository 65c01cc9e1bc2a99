// What makes a USB device a DMX interface, and the entries of the device list
// (engine/usb/usb_dev_list.h) that the bus's devices give.
// A device, or an interface of its configuration, is taken when its class is
// 255 (or above), its subclass 2 and the device's vendor id the DMX
// interfaces' one; a missing class or subclass leaves it out. Protocol 2
// marks one port of a dual device. Each taken one gives an entry:
// - product: the product id as four lower-case hexadecimal digits;
// - serial: the device's serial when it has exactly four characters; else
//   the location id (bus and port path, stable across boots) as eight
//   upper-case hexadecimal digits; when no location id can be formed, the
//   CRC-16/XMODEM of the path in decimal, zero-padded to eight digits;
// - interface number (0 for the device itself), dual, and the path the I/O
//   object opens ("1-1.4" for the device, "1-1.4:1.0" for an interface).
// Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/usb/usb_dev_list.h"
#include "engine/usb/usb_packets.h"
#include "platform/devices/usb.h"

bool IsUsbDmxClass(int cls, int subclass) noexcept;
// The device itself or one of its interfaces is a DMX interface.
bool IsUsbDmxDevice(const platform::UsbDeviceDesc& device) noexcept;
// (bus << 24) and one nibble per port from the top; none when the path is
// deeper than six ports or a port number does not fit a nibble.
std::optional<uint32_t> UsbLocationId(uint8_t bus, std::span<const uint8_t> ports) noexcept;
LStr UsbSerialKey(const platform::UsbDeviceDesc& device);
// The entries of every DMX interface among the devices, in device order.
std::vector<CUsbDevEntry> UsbDmxEntries(std::span<const platform::UsbDeviceDesc> devices);
