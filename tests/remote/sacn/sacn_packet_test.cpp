#include "remote/sacn/sacn_packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sacn_packet_test {

namespace {

const SacnCid kCid = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x46, 0x87,
                      0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

// The header of a full universe (n = 513) for universe 1 at priority 100,
// sequence 0, as ANSI E1.31 lays it out.
const uint8_t kFullHeader[125] = {
    0x00, 0x10,                                      // preamble size
    0x00, 0x00,                                      // post-amble size
    'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0,  // ACN packet identifier
    0x72, 0x6E,                                      // root flags and length: 622
    0x00, 0x00, 0x00, 0x04,                          // VECTOR_ROOT_E131_DATA
    0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x46, 0x87,  // CID
    0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F,
    0x72, 0x58,                                      // framing flags and length: 600
    0x00, 0x00, 0x00, 0x02,                          // VECTOR_E131_DATA_PACKET
    'Q', 'u', 'o', 'r', 'v', 'a', 'n', 'e', 0, 0, 0, 0, 0, 0, 0, 0,  // source name, 64 bytes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    100,                                             // priority
    0x00, 0x00,                                      // synchronisation address
    0x00,                                            // sequence number
    0x00,                                            // options
    0x00, 0x01,                                      // universe 1
    0x72, 0x0B,                                      // DMP flags and length: 523
    0x02,                                            // VECTOR_DMP_SET_PROPERTY
    0xA1,                                            // address type and data type
    0x00, 0x00,                                      // first property address
    0x00, 0x01,                                      // address increment
    0x02, 0x01,                                      // property value count: 513
};

// A packet crafted by tests/remote/net_craft.py from the standard's layout
// (the fuzz seeds), apart from our own packet code.
std::vector<uint8_t> Crafted(const std::string& name) {
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  std::ifstream in(std::string(source_dir ? source_dir : ".") + "/tests/fuzz/corpus/" + name,
                   std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

std::vector<uint8_t> FullPacket(uint16_t universe = 1) {
  std::array<uint8_t, kE131MaxDatagramBytes> buffer{};
  std::vector<uint8_t> slots(512);
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint8_t>(i + 1);
  const size_t length = BuildE131Data(buffer, kCid, 100, 0, universe, slots);
  return std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(length));
}

TEST(E131Packet, TemplateForAFullUniverse) {
  std::vector<uint8_t> buffer(638, 0xEE);
  CE131Packet packet;
  packet.Init(buffer, 513);
  EXPECT_EQ(packet.total_length, 638u);
  EXPECT_EQ(packet.root, buffer.data());
  EXPECT_EQ(packet.framing, buffer.data() + 38);
  EXPECT_EQ(packet.dmp, buffer.data() + 115);
  std::vector<uint8_t> expected(kFullHeader, kFullHeader + 125);
  std::fill(expected.begin() + 22, expected.begin() + 38, 0);  // the template's CID is zero
  std::fill(expected.begin() + 44, expected.begin() + 52, 0);  // and so is its name
  expected[114] = 0;                                           // universe 0
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 125), expected);
  for (size_t i = 125; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
}

TEST(E131Packet, TemplateLengthsFollowTheValueCount) {
  struct Case {
    uint32_t n;
    uint16_t root, framing, dmp;
  };
  for (const Case c : {Case{1, 0x706E, 0x7058, 0x700B}, Case{2, 0x706F, 0x7059, 0x700C},
                       Case{513, 0x726E, 0x7258, 0x720B}}) {
    std::vector<uint8_t> buffer(125 + c.n, 0xEE);
    CE131Packet packet;
    packet.Init(buffer, c.n);
    EXPECT_EQ(packet.total_length, 125 + c.n);
    EXPECT_EQ(Word(&buffer[16]), c.root) << c.n;
    EXPECT_EQ(Word(&buffer[38]), c.framing) << c.n;
    EXPECT_EQ(Word(&buffer[115]), c.dmp) << c.n;
    EXPECT_EQ(Word(&buffer[123]), c.n) << c.n;
    EXPECT_EQ(buffer[125], 0xEE) << c.n;
  }
}

TEST(E131Packet, AValueCountOutsideTheUniverseNeverReachesTheFlags) {
  // Debug builds stop at the caller's fault; release builds clamp, so a
  // count past 4095 cannot spill into the flags nibble.
  std::vector<uint8_t> buffer(125 + 4000, 0);
  CE131Packet packet;
  EXPECT_DEBUG_DEATH(packet.Init(buffer, 4000), "");
#ifdef NDEBUG
  EXPECT_EQ(packet.total_length, 638u);
  EXPECT_EQ(Word(&buffer[16]), 0x726E);
  packet.Init(buffer, 0);
  EXPECT_EQ(packet.total_length, 126u);
  EXPECT_EQ(Word(&buffer[123]), 1);
#endif
}

TEST(E131Packet, BuildsTheGoldenFullUniverse) {
  const std::vector<uint8_t> packet = FullPacket();
  ASSERT_EQ(packet.size(), 638u);
  EXPECT_EQ(std::vector<uint8_t>(packet.begin(), packet.begin() + 125),
            std::vector<uint8_t>(kFullHeader, kFullHeader + 125));
  EXPECT_EQ(packet[125], 0);  // start code
  EXPECT_EQ(packet[126], 1);
  EXPECT_EQ(packet[637], 0);  // slot 512 = 512 & 0xFF
  EXPECT_EQ(packet[636], 0xFF);
}

TEST(E131Packet, BuildFieldsForEmptyAndHighUniverses) {
  std::array<uint8_t, kE131MaxDatagramBytes> buffer;
  buffer.fill(0xEE);
  // A universe with no slots still carries its start code.
  EXPECT_EQ(BuildE131Data(buffer, kCid, 200, 255, 63999, {}), 126u);
  EXPECT_EQ(Word(&buffer[123]), 1);
  EXPECT_EQ(buffer[125], 0);
  EXPECT_EQ(buffer[108], 200);
  EXPECT_EQ(buffer[111], 255);
  EXPECT_EQ(Word(&buffer[113]), 63999);
  EXPECT_EQ(Word(&buffer[16]), 0x706E);
  // More than 512 slots are cut to a full universe.
  EXPECT_EQ(BuildE131Data(buffer, kCid, 100, 0, 1, std::vector<uint8_t>(700, 1)), 638u);
}

TEST(E131Packet, GroupOfAUniverse) {
  EXPECT_EQ(SacnGroupAddress(1), 0xEFFF0001u);       // 239.255.0.1
  EXPECT_EQ(SacnGroupAddress(63999), 0xEFFFF9FFu);   // 239.255.249.255
}

TEST(E131Packet, WhatWeBuildValidatesAndParsesBack) {
  const std::vector<uint8_t> packet = FullPacket(0x1234);
  SE131Layers layers;
  ASSERT_TRUE(ValidateE131(&layers, packet));
  EXPECT_EQ(layers.root, packet.data());
  EXPECT_EQ(layers.framing, packet.data() + 38);
  EXPECT_EQ(layers.dmp, packet.data() + 115);
  const auto dmx = ParseE131Dmx(packet);
  ASSERT_TRUE(dmx);
  EXPECT_EQ(dmx->universe, 0x1234);
  ASSERT_EQ(dmx->slot_bytes.size(), 512u);
  EXPECT_EQ(dmx->slot_bytes.data(), packet.data() + 126);
}

std::vector<uint8_t> WithCount(uint16_t count, size_t size) {
  std::vector<uint8_t> packet = FullPacket();
  packet[123] = static_cast<uint8_t>(count >> 8);
  packet[124] = static_cast<uint8_t>(count);
  packet.resize(size, 0);
  return packet;
}

TEST(E131Packet, ValidationTable) {
  struct Case {
    const char* what;
    size_t at;  // byte to change, or SIZE_MAX for none
    uint8_t value;
    bool valid;
  };
  const Case cases[] = {
      {"as built", SIZE_MAX, 0, true},
      {"other identifier text after ASC-", 8, 'X', true},
      {"identifier not ASC-", 7, '_', false},
      {"preamble", 1, 0x11, false},
      {"post-amble", 3, 0x01, false},
      {"root vector", 21, 0x08, false},
      {"framing vector", 43, 0x03, false},
      {"DMP vector", 117, 0x01, false},
      {"address and data type", 118, 0xA2, false},
      {"first address", 120, 0x01, false},
      {"increment", 122, 0x02, false},
      // Not examined: flags and lengths, priority, sequence, options
      // (preview and stream-terminated), synchronisation address.
      {"root length", 17, 0x00, true},
      {"priority above 200", 108, 250, true},
      {"preview and terminated", 112, 0xC0, true},
      {"synchronisation address", 110, 0x07, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> packet = FullPacket();
    if (c.at != SIZE_MAX) packet[c.at] = c.value;
    EXPECT_EQ(ValidateE131(nullptr, packet), c.valid) << c.what;
  }
}

TEST(E131Packet, CountMustFitTheUniverseAndTheDatagram) {
  EXPECT_FALSE(ValidateE131(nullptr, WithCount(514, 639)));
  EXPECT_FALSE(ValidateE131(nullptr, WithCount(513, 637)));
  EXPECT_FALSE(ValidateE131(nullptr, WithCount(0, 638)));
  EXPECT_FALSE(ValidateE131(nullptr, WithCount(0xFFFF, 638)));
  EXPECT_TRUE(ValidateE131(nullptr, WithCount(513, 638)));
  // A short packet (olad sends only the slots set) is whole at 125 + count.
  const auto dmx = ParseE131Dmx(WithCount(4, 129));
  ASSERT_TRUE(dmx);
  EXPECT_EQ(dmx->slot_bytes.size(), 3u);
  EXPECT_FALSE(ValidateE131(nullptr, WithCount(1, 124)));
}

TEST(E131Packet, OnlyStartCodeZeroIsHandedOn) {
  std::vector<uint8_t> packet = FullPacket();
  packet[125] = 0xDD;  // per-slot priorities
  EXPECT_TRUE(ValidateE131(nullptr, packet));
  EXPECT_FALSE(ParseE131Dmx(packet));
}

TEST(E131Packet, EveryCutOfAFullPacketIsReadWithinItsBytes) {
  const std::vector<uint8_t> packet = FullPacket();
  for (size_t size = 0; size <= packet.size(); ++size) {
    const std::vector<uint8_t> cut(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(size));
    EXPECT_EQ(ParseE131Dmx(cut).has_value(), size == packet.size()) << size << " bytes";
  }
}

TEST(E131Packet, CraftedPacketsAreTakenOrDroppedAsSpecified) {
  struct Case {
    const char* name;
    int slots;  // slots handed on, or -1 when dropped
  };
  // Preview and stream-terminated data is taken like any other; only "ASC-"
  // of the identifier counts; per-slot priorities (0xDD) are not levels.
  const Case cases[] = {
      {"full_universe", 512}, {"start_code_only", 0},  {"short_three_slots", 3},
      {"preview", 3},         {"stream_terminated", 3}, {"other_identifier_text", 3},
      {"universe_63999", 3},  {"priority_200", 3},      {"wrong_identifier", -1},
      {"start_code_dd", -1},  {"count_514", -1},        {"count_lies_long", -1},
      {"count_zero", -1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> packet = Crafted(std::string("sacn_e131/") + c.name);
    ASSERT_FALSE(packet.empty()) << c.name;
    const auto dmx = ParseE131Dmx(packet);
    EXPECT_EQ(dmx ? static_cast<int>(dmx->slot_bytes.size()) : -1, c.slots) << c.name;
  }
  const std::vector<uint8_t> three = Crafted("sacn_e131/short_three_slots");
  const auto dmx = ParseE131Dmx(three);
  ASSERT_TRUE(dmx);
  EXPECT_EQ(dmx->universe, 1);
  EXPECT_EQ(std::vector<uint8_t>(dmx->slot_bytes.begin(), dmx->slot_bytes.end()), (std::vector<uint8_t>{10, 20, 30}));
}

}  // namespace

}  // namespace sacn_packet_test
