#include "remote/artnet/art_dmx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace art_dmx_test {

namespace {

// An ArtDmx for Port-Address 1 with slots 1..3 = 10, 20, 30: the header as
// Art-Net 4 lays it out, the data padded to an even length.
const uint8_t kArtDmxHeader[] = {
    'A', 'r', 't', '-', 'N', 'e', 't', 0x00,
    0x00, 0x50,  // OpDmx, little-endian
    0x00, 0x0e,  // protocol version 14
    0x00,        // sequence: off
    0x00,        // physical port
    0x01, 0x00,  // Port-Address 1, little-endian
    0x00, 0x04,  // length 4 (3 slots rounded up), big-endian
};

// A packet crafted by tests/remote/net_craft.py from the standard's layout
// (the fuzz seeds), apart from our own packet code.
std::vector<uint8_t> Crafted(const std::string& name) {
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  std::ifstream in(std::string(source_dir ? source_dir : ".") + "/tests/fuzz/corpus/" + name,
                   std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Datagram(uint16_t length_field, size_t size, uint16_t universe = 1) {
  std::vector<uint8_t> bytes(kArtDmxHeader, kArtDmxHeader + sizeof kArtDmxHeader);
  bytes[14] = static_cast<uint8_t>(universe);
  bytes[15] = static_cast<uint8_t>(universe >> 8);
  bytes[16] = static_cast<uint8_t>(length_field >> 8);
  bytes[17] = static_cast<uint8_t>(length_field);
  bytes.resize(size, 0x11);
  return bytes;
}

TEST(ArtDmx, BuildsTheWholeHeaderAndPadsAnOddSlotCount) {
  ArtDmxDatagram packet;
  packet.fill(0xEE);
  const uint8_t slots[] = {10, 20, 30};
  BuildArtDmx(packet, 1, slots);
  EXPECT_EQ(std::vector<uint8_t>(packet.begin(), packet.begin() + 18),
            std::vector<uint8_t>(kArtDmxHeader, kArtDmxHeader + 18));
  EXPECT_EQ(packet[18], 10);
  EXPECT_EQ(packet[20], 30);
  for (size_t i = 21; i < packet.size(); ++i) ASSERT_EQ(packet[i], 0) << "byte " << i;
}

TEST(ArtDmx, LengthFieldFollowsTheSlotCount) {
  struct Case {
    size_t slots;
    uint16_t length;
  };
  // 511 slots gain a zero slot 512; an empty universe still sends 530 bytes
  // with Length 0; more than 512 slots are cut.
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 2}, Case{511, 512}, Case{512, 512}, Case{600, 512}}) {
    ArtDmxDatagram packet;
    packet.fill(0xEE);
    const std::vector<uint8_t> slots(c.slots, 0xFF);
    BuildArtDmx(packet, 0, slots);
    EXPECT_EQ(packet[16] << 8 | packet[17], c.length) << c.slots << " slots";
    if (c.slots == 511) {
      EXPECT_EQ(packet[18 + 511], 0);
    }
    if (c.slots >= 512) {
      EXPECT_EQ(packet[18 + 511], 0xFF);
    }
  }
  static_assert(sizeof(ArtDmxDatagram) == 530);
}

TEST(ArtDmx, PortAddressIsLittleEndianFifteenBits) {
  ArtDmxDatagram packet;
  BuildArtDmx(packet, 0x7FFF, {});
  EXPECT_EQ(packet[14], 0xFF);
  EXPECT_EQ(packet[15], 0x7F);
}

TEST(ArtDmx, WhatWeBuildParsesBack) {
  ArtDmxDatagram packet;
  std::vector<uint8_t> slots(512);
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint8_t>(i * 7);
  BuildArtDmx(packet, 0x1234, slots);
  const auto data = ParseArtDmx(packet);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->universe, 0x1234);
  EXPECT_EQ(std::vector<uint8_t>(data->slot_bytes.begin(), data->slot_bytes.end()), slots);
}

TEST(ArtDmx, AcceptsWhatPeersSendOddLengthsAndAnyVersion) {
  // olad sends even lengths cut to the slots set; other nodes odd ones,
  // other protocol versions, sequence numbers and 16-bit Port-Addresses.
  std::vector<uint8_t> bytes = Datagram(3, 21, 0xFFFF);
  bytes[10] = 0x09;
  bytes[11] = 0x99;
  bytes[12] = 0x42;
  bytes[13] = 0x03;
  const auto data = ParseArtDmx(bytes);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->universe, 0xFFFF);
  EXPECT_EQ(data->slot_bytes.size(), 3u);
  EXPECT_EQ(data->slot_bytes.data(), bytes.data() + 18);
  EXPECT_TRUE(ParseArtDmx(Datagram(512, 530)));
  EXPECT_TRUE(ParseArtDmx(Datagram(2, 20)));
}

TEST(ArtDmx, RejectsWhatFailsAnyCheck) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"Length 1", Datagram(1, 530)},
      {"Length 0", Datagram(0, 530)},
      {"Length 513", Datagram(513, 531)},
      {"Length 512 in 529 bytes", Datagram(512, 529)},
      {"Length 4 in 21 bytes", Datagram(4, 21)},
      {"header only", Datagram(2, 18)},
      {"10 bytes", Datagram(2, 10)},
      {"empty", {}},
  };
  Case eighth{"non-zero eighth ID byte", Datagram(2, 20)};
  eighth.bytes[7] = '!';
  cases.push_back(eighth);
  Case lower{"lower-case ID", Datagram(2, 20)};
  lower.bytes[0] = 'a';
  cases.push_back(lower);
  Case poll{"ArtPoll", Datagram(2, 20)};
  poll.bytes[8] = 0x00;
  poll.bytes[9] = 0x20;
  cases.push_back(poll);
  Case swapped{"OpCode big-endian", Datagram(2, 20)};
  swapped.bytes[8] = 0x50;
  swapped.bytes[9] = 0x00;
  cases.push_back(swapped);
  for (const Case& c : cases) EXPECT_FALSE(ParseArtDmx(c.bytes)) << c.what;
}

TEST(ArtDmx, EveryCutOfAFullPacketIsReadWithinItsBytes) {
  // Each prefix sits in a buffer of exactly its size, so a read past it
  // shows under AddressSanitizer; only the whole packet is accepted.
  ArtDmxDatagram packet;
  BuildArtDmx(packet, 7, std::vector<uint8_t>(512, 0x80));
  for (size_t size = 0; size <= packet.size(); ++size) {
    const std::vector<uint8_t> cut(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(size));
    EXPECT_EQ(ParseArtDmx(cut).has_value(), size == packet.size()) << size << " bytes";
  }
}

TEST(ArtDmx, CraftedPacketsAreTakenOrDroppedAsSpecified) {
  struct Case {
    const char* name;
    int slots;  // data bytes handed on, or -1 when dropped
  };
  const Case cases[] = {
      {"full_universe", 512},   {"odd_length", 3},       {"even_length_short", 4},
      {"padded_530", 2},        {"port_address_7fff", 3}, {"length_one", -1},
      {"length_513", -1},       {"length_lies", -1},      {"eighth_id_byte", -1},
      {"artpoll", -1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> packet = Crafted(std::string("artnet_dmx/") + c.name);
    ASSERT_FALSE(packet.empty()) << c.name;
    const auto data = ParseArtDmx(packet);
    EXPECT_EQ(data ? static_cast<int>(data->slot_bytes.size()) : -1, c.slots) << c.name;
  }
  const std::vector<uint8_t> high = Crafted("artnet_dmx/port_address_7fff");
  const auto data = ParseArtDmx(high);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->universe, 0x7FFF);
}

TEST(ArtDmx, OneSenderChecksTakeAnyLengthUpTo512AndCutLongerOnes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int receive;     // slots the port's checks hand on, -1 dropped
    int one_sender;  // slots the one-sender checks hand on, -1 dropped
  };
  std::vector<Case> cases = {
      {"Length 1", Datagram(1, 530), -1, 1},
      {"Length 0", Datagram(0, 19), -1, 0},
      {"Length 513", Datagram(513, 531), -1, 512},
      {"Length 65535", Datagram(0xFFFF, 530), -1, 512},
      {"Length 3", Datagram(3, 21), 3, 3},
      {"Length 512 in 529 bytes", Datagram(512, 529), -1, -1},
      {"Length 4 in 21 bytes", Datagram(4, 21), -1, -1},
      {"Length 0 in the bare header", Datagram(0, 18), -1, -1},
      {"claims 512, holds 100", Crafted("artnet_dmx/claims_512_holds_100"), -1, -1},
      {"crafted Length 1", Crafted("artnet_dmx/length_one"), -1, 1},
      {"crafted Length 513", Crafted("artnet_dmx/length_513"), -1, 512},
      {"ArtPoll", Crafted("artnet_dmx/artpoll"), -1, -1},
      {"eighth ID byte", Crafted("artnet_dmx/eighth_id_byte"), -1, -1},
  };
  Case poll{"OpPoll in a long datagram", Datagram(2, 20), -1, -1};
  poll.bytes[9] = 0x20;
  cases.push_back(poll);
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.what;
    const auto port = ParseArtDmx(c.bytes);
    EXPECT_EQ(port ? static_cast<int>(port->slot_bytes.size()) : -1, c.receive) << c.what;
    const auto one = ParseArtDmx(c.bytes, ArtDmxChecks::kOneSender);
    EXPECT_EQ(one ? static_cast<int>(one->slot_bytes.size()) : -1, c.one_sender) << c.what;
    if (one) {
      EXPECT_EQ(one->universe, 1);
      EXPECT_EQ(one->slot_bytes.data(), c.bytes.data() + 18) << c.what;
    }
  }
  // Every cut of a packet is read within its bytes in this mode too.
  ArtDmxDatagram packet;
  BuildArtDmx(packet, 7, std::vector<uint8_t>(512, 0x80));
  for (size_t size = 0; size <= packet.size(); ++size) {
    const std::vector<uint8_t> cut(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(size));
    const bool whole = size == packet.size();
    EXPECT_EQ(ParseArtDmx(cut, ArtDmxChecks::kOneSender).has_value(), whole) << size;
  }
}

}  // namespace

}  // namespace art_dmx_test
