/*
 * Checks how USB descriptors become a sorted list of DMX interfaces. UsbDmxEntries filters the
 * device descriptors and gives each entry a serial key, and CUsbDevList collects entries from its
 * source while it is being constructed. Next then steps through them, and the accessors describe
 * the entry it last reached, so it has to be called before them. The source is static and outlives
 * any one list.
 */
#include "engine/usb/usb_dev_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/usb/usb_dev_source.h"
#include "foundation/text/crc16.h"
#include "tests/support/usb_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace usb_dev_list_test {

namespace {

// The path is built from serial and interface number, such as "B/1", so an expected line shows
// which entry landed where.
CUsbDevEntry Entry(const char* product, const char* serial, uint32_t interface_number, bool dual = false) {
  return {LStr(product), LStr(serial), interface_number, dual, LStr(std::string(serial) + "/" + std::to_string(interface_number))};
}

TEST(UsbDevList, EntriesAreSortedAndListedOnce) {
  CUsbDevList::SetSource([] {
    return std::vector<CUsbDevEntry>{Entry("0005", "B", 1), Entry("0004", "C", 0), Entry("0005", "A", 0),
                                     Entry("0005", "B", 0), Entry("0005", "B", 1)};
  });
  CUsbDevList list;
  // The list was filled at construction, so dropping the source here leaves its entries intact and
  // keeps the static source from reaching later lists.
  CUsbDevList::SetSource({});
  std::vector<std::string> order;
  while (list.Next()) order.push_back(list.Product().CStr() + std::string(" ") + list.Path().CStr());
  // Order is by product, then serial, then interface number. The source gives B/1 twice, and five
  // entries come out as four.
  EXPECT_EQ(order, (std::vector<std::string>{"0004 C/0", "0005 A/0", "0005 B/0", "0005 B/1"}));
  EXPECT_FALSE(list.Next());
  EXPECT_TRUE(CUsbDevList().IsEmpty());  // no source: nothing present
}

TEST(UsbDevList, TwoDualInterfacesMakeAPairOnlyFromAnEvenOne) {
  CUsbDevList list;
  for (uint32_t port = 0; port < 3; ++port) list.Add(Entry("0005", "D", port, true));
  list.Add(Entry("0004", "S", 0));
  // S was added last but comes first, since product 0004 sorts before 0005. D/1 and D/2 are
  // neighbours too, yet an odd interface starts no pair, so D/2 is left without a partner and
  // still counts as sharing its device.
  const bool kPairStart[] = {false, true, false, false};  // S/0, D/0, D/1, D/2
  const bool kShares[] = {false, true, true, true};
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(list.Next());
    SCOPED_TRACE(i);
    EXPECT_EQ(list.IsPairStart(), kPairStart[i]);
    EXPECT_EQ(list.SharesDevice(), kShares[i]);
  }
}

}  // namespace

namespace {

using platform::UsbDeviceDesc;
using platform::UsbInterfaceDesc;

// A device at bus 1, ports 1.4, listed by its interfaces.
UsbDeviceDesc Device(uint16_t vendor, uint16_t product, std::vector<UsbInterfaceDesc> interfaces,
                     std::string serial = "AB12") {
  UsbDeviceDesc device;
  device.path = "1-1.4";
  device.bus = 1;
  device.ports = {1, 4};
  device.vendor = vendor;
  device.product = product;
  device.cls = 0;
  device.subclass = 0;
  device.protocol = 0;
  device.serial = std::move(serial);
  device.interfaces = std::move(interfaces);
  return device;
}

std::vector<std::string> Listed(const std::vector<UsbDeviceDesc>& devices) {
  std::vector<std::string> lines;
  for (const CUsbDevEntry& entry : UsbDmxEntries(devices)) {
    lines.push_back(std::string(entry.product.View()) + " " + std::string(entry.serial.View()) + " " +
                    std::to_string(entry.interface_number) + (entry.dual ? " dual " : " ") +
                    std::string(entry.path.View()));
  }
  return lines;
}

TEST(UsbDevSource, TakesVendorSpecificSubclassTwoOfTheVendorOnly) {
  constexpr int kMissing = platform::kUsbFieldMissing;
  struct Case {
    const char* name;
    uint16_t vendor;
    UsbInterfaceDesc interface;
    std::vector<std::string> expected;
  };
  // Class 255 and subclass 2 under the right vendor decide whether an interface is taken. The
  // protocol only sets the dual flag: 2 means dual, while 0, 1 or a missing value gives a single
  // port.
  const Case cases[] = {
      {"taken", kUsbDmxVendorId, {0, 255, 2, 0}, {"00ab AB12 0 1-1.4:1.0"}},
      {"dual port", kUsbDmxVendorId, {1, 255, 2, 2}, {"00ab AB12 1 dual 1-1.4:1.1"}},
      {"other protocol", kUsbDmxVendorId, {0, 255, 2, 1}, {"00ab AB12 0 1-1.4:1.0"}},
      {"other vendor", 0x0403, {0, 255, 2, 0}, {}},
      {"other class", kUsbDmxVendorId, {0, 254, 2, 0}, {}},
      {"other subclass", kUsbDmxVendorId, {0, 255, 1, 0}, {}},
      {"class missing", kUsbDmxVendorId, {0, kMissing, 2, 0}, {}},
      {"subclass missing", kUsbDmxVendorId, {0, 255, kMissing, 0}, {}},
      {"protocol missing", kUsbDmxVendorId, {0, 255, 2, kMissing}, {"00ab AB12 0 1-1.4:1.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Listed({Device(c.vendor, 0x00ab, {c.interface})}), c.expected);
  }
  // The device itself may carry the class; a configuration that could not
  // be read lists no interface, and the rest of the list stands.
  UsbDeviceDesc whole = Device(kUsbDmxVendorId, 0xBEEF, {});
  // With no interfaces listed, the device's own class fields yield one entry with interface number
  // 0 and the bare device path, without a ":1.0" suffix. The other device has class 0 and no
  // interfaces, so it adds nothing.
  whole.cls = 255;
  whole.subclass = 2;
  whole.protocol = 2;
  EXPECT_EQ(Listed({Device(kUsbDmxVendorId, 1, {}), whole}), std::vector<std::string>{"beef AB12 0 dual 1-1.4"});
  EXPECT_TRUE(IsUsbDmxDevice(whole));
  EXPECT_FALSE(IsUsbDmxDevice(Device(kUsbDmxVendorId, 1, {{0, 3, 0, 0}})));
}

// A four-character serial is used as it stands. The other lengths tried here fall back to the port
// position: two hex digits of bus, then one per port, padded with zeros to eight characters, so
// bus 3 with ports 2, 15, 1 gives "032F1000". A port above 15 does not fit one digit and seven
// ports do not fit six places, so those cases use a CRC of the path.
TEST(UsbDevSource, SerialKeysStayTheSameAfterAReboot) {
  struct Case {
    const char* name;
    std::string serial;
    uint8_t bus;
    std::vector<uint8_t> ports;
    const char* key;
  };
  // The CRC-16/XMODEM of "1-1.4" is 2524 (python3: binascii.crc_hqx(b"1-1.4", 0)).
  const Case cases[] = {
      {"four characters", "Zq9-", 1, {1, 4}, "Zq9-"},
      {"twelve characters", "A1B2C3D4E5F6", 1, {1, 4}, "01140000"},
      {"three characters", "A1B", 3, {2, 15, 1}, "032F1000"},
      {"no serial", "", 1, {1, 4}, "01140000"},
      {"root port", "", 2, {}, "02000000"},
      {"port above 15", "", 1, {1, 16}, "00002524"},
      {"seven deep", "", 1, {1, 1, 1, 1, 1, 1, 1}, "00002524"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsbDeviceDesc device = Device(kUsbDmxVendorId, 1, {{0, 255, 2, 0}}, c.serial);
    device.bus = c.bus;
    device.ports = c.ports;
    EXPECT_EQ(UsbSerialKey(device).View(), c.key);
    // After a reboot the device has another address, but the same port.
    const std::vector<CUsbDevEntry> entries = UsbDmxEntries(std::span<const UsbDeviceDesc>(&device, 1));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].serial.View(), c.key);
  }
  // The key holds this CRC in decimal, padded to eight characters: 2524 becomes "00002524".
  EXPECT_EQ(Crc16Of({reinterpret_cast<const uint8_t*>("1-1.4"), 5}), 2524);
}

TEST(UsbDevSource, TheListReadsTheInstalledBus) {
  usb_test::FakeUsb fake;
  usb_test::FakeUsbBus::Device dual = usb_test::FakeUsbBus::DmxDevice("1-2", kUsbDmxVendorId, 0x0005, "", 2);
  // With an empty serial the key comes from bus and ports, so port 2 on bus 1 gives "01200000" for
  // both interfaces.
  dual.desc.ports = {2};
  dual.desc.interfaces.push_back({1, 255, 2, 2});
  fake.bus.Plug(dual);
  CUsbDevList list;
  std::vector<std::string> lines;
  while (list.Next()) {
    lines.push_back(std::string(list.Product().View()) + " " + std::string(list.Serial().View()) + " " +
                    std::string(list.Path().View()) + (list.IsPairStart() ? " pair" : ""));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"0004 AB12 1-1:1.0", "0005 01200000 1-2:1.0 pair",
                                             "0005 01200000 1-2:1.1"}));
  // A bus that cannot start gives an empty list.
  fake.bus.SetStartError("LIBUSB_ERROR_OTHER");
  EXPECT_TRUE(CUsbDevList().IsEmpty());
}

}  // namespace

}  // namespace usb_dev_list_test
