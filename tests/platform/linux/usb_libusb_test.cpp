#include "platform/linux/usb_libusb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace usb_libusb_test {

namespace {

// The test machines have no USB bus: libusb starts (or says why not), lists
// nothing, offers hotplug notes and shuts down cleanly.
TEST(UsbLibusb, StartsListsNothingWatchesAndCloses) {
  std::unique_ptr<platform::UsbBus> bus = platform::libusb::NewLibusbBus();
  ASSERT_NE(bus, nullptr);
  const std::string error = bus->StartError();
  if (!error.empty()) {
    EXPECT_EQ(error.rfind("LIBUSB_ERROR_", 0), 0u) << error;
    EXPECT_TRUE(bus->Devices().empty());
    EXPECT_FALSE(bus->WatchHotplug(0x16c0, [](const platform::UsbDeviceDesc&, bool) {}));
    return;
  }
  for (const platform::UsbDeviceDesc& device : bus->Devices()) {
    // Whatever a machine has, no device is listed without its path.
    EXPECT_FALSE(device.path.empty());
  }
  EXPECT_TRUE(bus->WatchHotplug(0x16c0, [](const platform::UsbDeviceDesc&, bool) {}));
  platform::UsbOpenResult result = platform::UsbOpenResult::kOpen;
  EXPECT_EQ(bus->Open("9-9.9:1.0", result), nullptr);
  EXPECT_EQ(result, platform::UsbOpenResult::kMissing);
  EXPECT_EQ(bus->Open("9-9:x", result), nullptr);
  EXPECT_EQ(result, platform::UsbOpenResult::kMissing);
  bus->StopHotplug();
  bus.reset();  // joins the event thread
}

TEST(UsbLibusb, SysfsAttributesAreReadBoundedAndWithoutBlocking) {
  char folder[] = "/tmp/usb_sysfs_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string root = folder;
  std::ofstream(root + "/serial") << "AB12\n";
  std::ofstream(root + "/long") << std::string(1000, 'x');
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((root + "/folder").c_str(), 0700), 0);
  EXPECT_EQ(platform::libusb::ReadSysfsAttribute(root + "/serial"), "AB12");
  EXPECT_EQ(platform::libusb::ReadSysfsAttribute(root + "/long").size(), platform::libusb::kSysfsAttributeMax);
  EXPECT_EQ(platform::libusb::ReadSysfsAttribute(root + "/fifo"), "");  // returns at once
  EXPECT_EQ(platform::libusb::ReadSysfsAttribute(root + "/folder"), "");
  EXPECT_EQ(platform::libusb::ReadSysfsAttribute(root + "/missing"), "");
  for (const char* name : {"/serial", "/long", "/fifo"}) unlink((root + name).c_str());
  rmdir((root + "/folder").c_str());
  rmdir(folder);
}

}  // namespace

}  // namespace usb_libusb_test
