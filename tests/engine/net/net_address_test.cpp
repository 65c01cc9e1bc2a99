/*
 * Checks the conversions between IPv4 text, host-order numbers, CNetAddr values and socket
 * addresses. Text is split at the colon: HostBeforeColon feeds ParseIPv4, while
 * ParsePortAfterColon reads the rest and reports success separately from the value. Each test is
 * independent and opens no socket.
 */
#include "engine/net/net_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_address_test {

namespace {

TEST(NetAddress, IPv4TextRoundTrips) {
  struct Case {
    uint32_t address;
    uint16_t port;
    const char* text;
  };
  const Case cases[] = {
      {0xC0A80001, 0, "192.168.0.1"},  // port 0 gives the bare address
      {0x7F000001, 6454, "127.0.0.1:6454"},
      {0x0A000001, 65535, "10.0.0.1:65535"},
      {0, 0, "0.0.0.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatHostPort(c.address, c.port), c.text);
    EXPECT_EQ(ParseIPv4(HostBeforeColon(c.text)), c.address) << c.text;
    uint16_t port = 1;
    // The bare form has no colon, so a port of 0 must come back as a failed read, not as a port of
    // 0.
    EXPECT_EQ(ParsePortAfterColon(c.text, &port), c.port != 0) << c.text;
    if (c.port != 0) {
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(NetAddress, InvalidAddressTextReadsAsZero) {
  for (const char* text : {"", "no address", "300.1.2.3", "1.2.3.4.5"}) {
    EXPECT_EQ(ParseIPv4(text), 0u) << text;
  }
  EXPECT_EQ(ParseIPv4(std::string(200, '1')), 0u);  // longer than any address
}

TEST(NetAddress, PortAfterColonFollowsTheNumberReader) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t port;
  };
  // Blanks and a plus sign before the digits are accepted, and reading stops at the first other
  // character, so "a:1:2" gives 1. 70000 is above 65535 and must fail rather than wrap to 4464.
  const Case cases[] = {
      {"host: 80", true, 80}, {"host:+8080x", true, 8080}, {"host", false, 0}, {"host:", false, 0},
      {"host:abc", false, 0}, {"host:70000", false, 0},    {"a:1:2", true, 1},
  };
  for (const Case& c : cases) {
    uint16_t port = 0;
    EXPECT_EQ(ParsePortAfterColon(c.text, &port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

TEST(NetAddress, HostBeforeColonDropsTrailingBlanks) {
  EXPECT_EQ(HostBeforeColon("10.0.0.1 \t:99"), "10.0.0.1");
  EXPECT_EQ(HostBeforeColon("lighting-desk  "), "lighting-desk");
  EXPECT_EQ(HostBeforeColon(":1"), "");
}

TEST(NetAddress, EqualityComparesWhatTheFamilyUses) {
  const CNetAddr a = CNetAddr::IPv4(0x0A000001, 6454);
  EXPECT_TRUE(a.Equals(CNetAddr::IPv4(0x0A000001, 6454)));
  EXPECT_FALSE(a.Equals(CNetAddr::IPv4(0x0A000001, 6455)));
  EXPECT_FALSE(a.Equals(CNetAddr::IPv4(0x0A000002, 6454)));
  std::array<uint8_t, 16> v6{};
  v6[15] = 1;
  const CNetAddr b = CNetAddr::IPv6(v6, 6454);
  // Both ports are 6454, so the difference has to come from the family or the address.
  EXPECT_FALSE(a.Equals(b));
  EXPECT_TRUE(b.Equals(CNetAddr::IPv6(v6, 6454)));
  // Changes the first byte after b was built from the array; b must still hold the old bytes, and
  // the comparison must reach beyond the last one.
  v6[0] = 0xfe;
  EXPECT_FALSE(b.Equals(CNetAddr::IPv6(v6, 6454)));
}

TEST(NetAddress, SocketAddressesRoundTrip) {
  const CNetAddr v4 = CNetAddr::IPv4(0x7F000001, 5568);
  sockaddr_storage storage;
  const socklen_t length = v4.ToSockAddr(&storage);
  const auto* in4 = reinterpret_cast<const sockaddr_in*>(&storage);
  EXPECT_EQ(in4->sin_port, htons(5568));
  EXPECT_EQ(in4->sin_addr.s_addr, htonl(0x7F000001));
  CNetAddr back;
  ASSERT_TRUE(CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length, &back));
  EXPECT_TRUE(back.Equals(v4));

  std::array<uint8_t, 16> loopback6{};
  loopback6[15] = 1;
  const CNetAddr v6 = CNetAddr::IPv6(loopback6, 5568);
  // Scope 3 goes only into the socket address: v6 was made without one, and the address read back
  // must still equal it.
  const socklen_t length6 = v6.ToSockAddr(&storage, 3);
  EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_scope_id, 3u);
  ASSERT_TRUE(CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length6, &back));
  EXPECT_TRUE(back.Equals(v6));
  // A short length or another family is refused.
  EXPECT_FALSE(CNetAddr::FromSockAddr(reinterpret_cast<sockaddr*>(&storage), 8, &back));
}

}  // namespace

}  // namespace net_address_test
