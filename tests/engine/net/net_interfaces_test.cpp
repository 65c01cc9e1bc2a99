/*
 * Checks how raw interface entries become a list of usable interfaces with unique labels, and how
 * a remembered adapter is found again. Most tests build the entries by hand and walk them through
 * LIfAddrs, so the results don't depend on the machine. An interface is described by a link entry
 * with its hardware address and one further entry for each IPv4 address, tied together by name.
 * The last test reads the real system instead and needs the private network namespace.
 */
#include "engine/net/net_interfaces.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdlib>
#include <cstring>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_interfaces_test {

namespace {

constexpr uint32_t kEthernetUp = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;

// Makes the entry that carries the hardware address and no IPv4 address. Only the last byte
// differs between interfaces, which is enough to tell adapters apart.
SIfAddr Link(const char* name, uint8_t last_byte, const char* display = "") {
  SIfAddr entry;
  entry.name = name;
  entry.display_name = display;
  entry.flags = kEthernetUp;
  entry.has_hardware = true;
  entry.hardware = {0x02, 0x00, 0x00, 0x00, 0x00, last_byte};
  return entry;
}

SIfAddr Inet(const char* name, uint32_t address, uint32_t flags = kEthernetUp,
             const char* display = "") {
  SIfAddr entry;
  entry.name = name;
  entry.display_name = display;
  entry.flags = flags;
  entry.has_ipv4 = true;
  entry.address = address;
  entry.has_broadcast = (flags & IFF_BROADCAST) != 0;
  entry.broadcast = address | 0xFF;
  return entry;
}

// A machine with two USB adapters of the same make, a desk's own Ethernet port
// with two addresses, loopback, a VPN tunnel and an unplugged port.
std::vector<SIfAddr> RigInterfaces() {
  return {
      Link("lo", 0),
      Inet("lo", 0x7F000001, IFF_UP | IFF_LOOPBACK | IFF_RUNNING),
      Link("eth0", 1),
      Inet("eth0", 0x02000001),
      Inet("eth0", 0x0A000001),
      Link("usb0", 2, "USB Ethernet"),
      Inet("usb0", 0xC0A80001, kEthernetUp, "USB Ethernet"),
      Link("usb1", 3, "USB Ethernet"),
      Inet("usb1", 0xC0A80101, kEthernetUp, "USB Ethernet"),
      Inet("tun0", 0x0A080001, IFF_UP | IFF_POINTOPOINT | IFF_RUNNING),
      Link("eth1", 4),
      Inet("eth1", 0xAC100001, IFF_UP | IFF_BROADCAST),  // cable out: not running
  };
}

TEST(NetIfList, LabelsNameTheInterfaceOnlyWhereDisplayNamesClash) {
  LIfAddrs addrs(RigInterfaces());
  CNetIfList list;
  list.Refresh(addrs);
  // The list has one entry per address, not per interface: two for eth0, one each for usb0 and
  // usb1.
  ASSERT_EQ(list.Count(), 4u);
  const char* expected[][2] = {
      {"eth0", "eth0"},  // two addresses, one interface: no clash
      {"eth0", "eth0"},
      {"usb0", "USB Ethernet (usb0)"},
      {"usb1", "USB Ethernet (usb1)"},
  };
  for (uint32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list[i].bsd_name, expected[i][0]);
    EXPECT_EQ(list[i].label, expected[i][1]);
  }
  EXPECT_EQ(list.LabelOfBsdName("usb1"), "USB Ethernet (usb1)");
  EXPECT_EQ(list.BsdNameOfLabel("USB Ethernet (usb0)"), "usb0");
  EXPECT_EQ(list.LabelOfBsdName("tun0"), "");  // no hardware address: left out
  EXPECT_EQ(list.LabelOfBsdName("eth1"), "");  // not running
  EXPECT_EQ(list.LabelOfBsdName("lo"), "");
}

// The clash only shows once usb1 is reached, after both usb0 addresses. A label settled at first
// sight would leave usb0 as a bare "USB Ethernet", which no longer tells the two adapters apart.
TEST(NetIfList, ClashWithALaterInterfaceLabelsEveryEntryOfTheFirst) {
  std::vector<SIfAddr> entries = {
      Link("usb0", 2, "USB Ethernet"),
      Inet("usb0", 0xC0A80001, kEthernetUp, "USB Ethernet"),
      Inet("usb0", 0xC0A80002, kEthernetUp, "USB Ethernet"),
      Link("usb1", 3, "USB Ethernet"),
      Inet("usb1", 0xC0A80101, kEthernetUp, "USB Ethernet"),
  };
  LIfAddrs addrs(std::move(entries));
  CNetIfList list;
  list.Refresh(addrs);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[0].label, "USB Ethernet (usb0)");
  EXPECT_EQ(list[1].label, "USB Ethernet (usb0)");
  EXPECT_EQ(list[2].label, "USB Ethernet (usb1)");
}

TEST(NetIfList, RememberedInterfaceIsFoundByHardwareThenByDisplayName) {
  LIfAddrs addrs(RigInterfaces());
  CNetIfList list;
  list.Refresh(addrs);
  CHardwareAddr hardware;
  std::string display;
  ASSERT_TRUE(list.GetByBsdName("usb1", &hardware, &display));
  EXPECT_EQ(display, "USB Ethernet");

  // After a reboot the adapter comes up under another name.
  std::vector<SIfAddr> renamed = {
      Link("enx1", 3, "USB Ethernet"), Inet("enx1", 0xC0A80101, kEthernetUp, "USB Ethernet"),
      Link("usb0", 2, "USB Ethernet"), Inet("usb0", 0xC0A80001, kEthernetUp, "USB Ethernet")};
  LIfAddrs after(std::move(renamed));
  // The second Refresh has to replace the first one's entries. Were they kept, the old usb1 would
  // come before enx1 with the same hardware address, and usb0 would be the first match by display
  // name.
  list.Refresh(after);
  EXPECT_EQ(list.Resolve(hardware, display), "enx1");
  // An unknown adapter falls back to the first interface with that display name.
  EXPECT_EQ(list.Resolve(CHardwareAddr{9, 9, 9, 9, 9, 9}, "USB Ethernet"), "enx1");
  // Neither the hardware address nor the display name matches, and the result is an empty name.
  EXPECT_EQ(list.Resolve(CHardwareAddr{9, 9, 9, 9, 9, 9}, "Wi-Fi"), "");
}

TEST(NetIfList, BroadcastListSkipsLoopbackTunnelsAndDownInterfaces) {
  LIfAddrs addrs(RigInterfaces());
  std::vector<uint32_t> list;
  ListBroadcastIfaces(addrs, &list);
  // These are the interfaces' own addresses, not their broadcast addresses, in the order of the
  // entries. Both eth0 addresses appear. tun0 lacks IFF_BROADCAST and eth1 lacks IFF_RUNNING.
  EXPECT_EQ(list, (std::vector<uint32_t>{0x02000001, 0x0A000001, 0xC0A80001, 0xC0A80101}));
}

TEST(NetIfList, CursorStepsOnceThroughTheList) {
  LIfAddrs addrs({Link("eth0", 1), Inet("eth0", 0x02000001)});
  // The cursor starts before the first entry, so Next must succeed once before anything is read.
  ASSERT_TRUE(addrs.Next());
  uint32_t address = 0;
  // The current entry is the link one, which has no IPv4 address to give.
  EXPECT_FALSE(addrs.Address(&address));
  CHardwareAddr hardware{};
  EXPECT_TRUE(addrs.HardwareAddress(&hardware));
  // The entry was made with an empty display name, so the interface name stands in for it.
  EXPECT_EQ(addrs.DisplayName(), "eth0");
  ASSERT_TRUE(addrs.Next());
  EXPECT_TRUE(addrs.Address(&address));
  EXPECT_EQ(address, 0x02000001u);
  EXPECT_FALSE(addrs.Next());
  // Asking again past the end must keep returning false rather than wrap round or read beyond the
  // entries.
  EXPECT_FALSE(addrs.Next());
  LIfAddrs empty(std::vector<SIfAddr>{});
  EXPECT_FALSE(empty.Next());
}

// The private network namespace of the test run has lan0 (2.0.0.1 and
// 10.0.0.1) carrying the default route.
bool InTestNamespace() {
  const char* isolated = std::getenv("QUORVANE_ISOLATED");
  // getenv returns null for an unset variable, so that is tested before strcmp. The lan0 check
  // also keeps the test from running where the variable is set but the interface is absent.
  return isolated && std::strcmp(isolated, "1") == 0 && if_nametoindex("lan0") != 0;
}

TEST(NetIfList, SystemListShowsTheNamespaceInterface) {
  if (!InTestNamespace()) GTEST_SKIP() << "needs the private network namespace";
  CNetIfList list;
  list.Refresh();
  const CNetIfEntry* lan = list.FindByBsdName("lan0");
  ASSERT_NE(lan, nullptr);
  EXPECT_EQ(lan->label, "lan0");
  EXPECT_EQ(list.FindByBsdName("lo"), nullptr);
  EXPECT_TRUE(FindBroadcastIface(0x02000001));
  EXPECT_TRUE(FindBroadcastIface(0x0A000001));
  EXPECT_FALSE(FindBroadcastIface(0x7F000001));
  EXPECT_EQ(DefaultInterfaceIndex(), if_nametoindex("lan0"));
}

}  // namespace

}  // namespace net_interfaces_test
