// USB test helpers: the fake bus installed for one test (device list,
// holders and hotplug all use it), the golden transfer of a 513-byte ramp
// (made by tests/engine/usb/usb_packets.py, not by the program), and input
// packets built byte by byte.
// The test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/usb/dmx_usb_io.h"
#include "engine/usb/usb_packets.h"
#include "platform/headless/usb_fake.h"

namespace usb_test {

using platform::headless::FakeUsbBus;

inline constexpr const char* kDevicePath = "1-1";
inline constexpr const char* kInterfacePath = "1-1:1.0";
inline constexpr uint8_t kOutEndpoint = 0x02;
inline constexpr uint8_t kInEndpoint = 0x81;

// The DMX interface most tests use: "1-1", product 0004, serial "AB12".
inline FakeUsbBus::Device TestInterface() {
  return FakeUsbBus::DmxDevice(kDevicePath, kUsbDmxVendorId, 0x0004, "AB12");
}

// A fake bus, with the test interface plugged in unless asked otherwise,
// installed as the process's bus for the test's life.
struct FakeUsb {
  explicit FakeUsb(bool with_interface = true) {
    if (with_interface) bus.Plug(TestInterface());
    InstallUsbDmx(&bus);
  }
  ~FakeUsb() { InstallUsbDmx(nullptr); }
  FakeUsb(const FakeUsb&) = delete;
  FakeUsb& operator=(const FakeUsb&) = delete;

  FakeUsbBus bus;
};

// The bytes of a file of hexadecimal byte texts.
inline std::vector<uint8_t> ReadHexFile(const std::string& relative) {
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative);
  if (!in) ADD_FAILURE() << "cannot read " << relative << " (QUORVANE_SOURCE_DIR names the source tree)";
  std::vector<uint8_t> bytes;
  std::string text;
  while (in >> text) bytes.push_back(static_cast<uint8_t>(std::stoul(text, nullptr, 16)));
  return bytes;
}

inline std::vector<uint8_t> GoldenRamp513() { return ReadHexFile("tests/engine/usb/ramp_513.golden"); }

inline std::vector<uint8_t> Ramp(size_t length, uint8_t start_code = 0) {
  std::vector<uint8_t> frame(length);
  for (size_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(i);
  frame[0] = start_code;
  return frame;
}

// One input packet: byte 0, then groups of a flag byte and eight data bytes
// taken from `data`, where `starts` lists the data indices that carry a
// start mark. At most 56 data bytes.
inline std::vector<uint8_t> Packet(const std::vector<uint8_t>& data, const std::vector<size_t>& starts = {0}) {
  std::vector<uint8_t> packet{0};
  for (size_t group = 0; group * 8 < data.size(); ++group) {
    uint8_t flag = 0;
    for (const size_t start : starts) {
      if (start / 8 == group) flag = static_cast<uint8_t>(flag | (1u << (start % 8)));
    }
    packet.push_back(flag);
    for (size_t k = group * 8; k < data.size() && k < group * 8 + 8; ++k) packet.push_back(data[k]);
  }
  return packet;
}

}  // namespace usb_test
