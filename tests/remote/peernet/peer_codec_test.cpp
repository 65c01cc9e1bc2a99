#include "remote/peernet/peer_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace peer_codec_test {

// The golden bytes below were printed by tests/remote/peernet/peer_format.py,
// written from the wire format's description apart from this code; the keys
// are zlib's (checked again live below).

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& frame) {
  std::array<uint8_t, kPeerMaxCodeBytes> code{};
  return Bytes(code.begin(), code.begin() + PeerRleEncode(frame, code));
}

struct KeyCase {
  std::string password;
  uint32_t key;
};
const KeyCase kKeys[] = {
    {"", 0xabaeb2ad},  // the complement of the seed
    {"pw", 0x9e41343c},
    {"secret", 0xebbe6d16},
    {"front", 0x5f22aa88},
    {"\xc3\xa9t\xc3\xa9", 0xe508a4aa},  // "été" in UTF-8
    {std::string(40, 'a'), 0x6f7915f0},
};

TEST(PeerKey, MatchesTheTable) {
  for (const KeyCase& c : kKeys) EXPECT_EQ(PeerKeyOf(c.password), c.key) << c.password;
}

TEST(PeerKey, MatchesZlibStartedFromTheSeed) {
  for (const KeyCase& c : kKeys) {
    std::string hex;
    for (unsigned char ch : c.password) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", ch);
      hex += two;
    }
    const std::string command =
        "/usr/bin/python3 -c \"import zlib; print(zlib.crc32(bytes.fromhex('" + hex +
        "'), 0x54514D52 ^ 0xFFFFFFFF))\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned long value = 0;
    const int read = std::fscanf(pipe, "%lu", &value);
    pclose(pipe);
    ASSERT_EQ(read, 1) << command;
    EXPECT_EQ(PeerKeyOf(c.password), value) << c.password;
  }
}

TEST(PeerScrambler, KeystreamAndRoundTrip) {
  // Sixteen zeros from the empty password's key show the keystream itself.
  Bytes bytes(16, 0);
  PeerScrambler(PeerKeyOf("")).Scramble(bytes);
  EXPECT_EQ(bytes, (Bytes{0x1f, 0x96, 0x11, 0xc1, 0xa1, 0xb6, 0x76, 0x9c, 0xbf, 0x82, 0x4b, 0xe1,
                          0xb3, 0x26, 0xd8, 0x37}));
  // The state follows the plain bytes, so other plain bytes give another stream.
  Bytes counting(16);
  for (uint8_t i = 0; i < 16; ++i) counting[i] = i;
  Bytes sent = counting;
  PeerScrambler(PeerKeyOf("pw")).Scramble(sent);
  EXPECT_EQ(sent, (Bytes{0x08, 0x8f, 0xbc, 0x3b, 0xca, 0x98, 0xc0, 0xc8, 0x05, 0x2a, 0xc3, 0x6d,
                         0x96, 0xca, 0xb0, 0xbe}));
  PeerScrambler(PeerKeyOf("pw")).Unscramble(sent);
  EXPECT_EQ(sent, counting);
  // The wrong key does not give the plain bytes back.
  PeerScrambler(PeerKeyOf("pw")).Scramble(sent);
  PeerScrambler(PeerKeyOf("pW")).Unscramble(sent);
  EXPECT_NE(sent, counting);
}

struct RleCase {
  Bytes frame;
  Bytes code;
};

std::vector<RleCase> RleCases() {
  auto zeros_then = [](size_t n, Bytes code) { return RleCase{Bytes(n, 0), std::move(code)}; };
  return {
      {{0x05, 0x05, 0x05, 0x05}, {0x01, 0x05, 0x82}},
      {{0x00, 0x00}, {0x00}},
      {{0x00, 0x00, 0x00}, {0x00, 0x80}},
      {{0x07, 0x07}, {0x01, 0x07, 0x80}},  // a trailing pair: literal and one repeat
      zeros_then(512, {0x00, 0xff, 0xff, 0xff, 0xfd}),
      zeros_then(513, {0x00, 0xff, 0xff, 0xff, 0xfe}),
      {{0x01, 0x02, 0x02, 0x02, 0x02, 0x03}, {0x02, 0x01, 0x02, 0x82, 0x01, 0x03}},
      {{0x01, 0x00, 0x00, 0x00, 0x00, 0x01}, {0x01, 0x01, 0x00, 0x81, 0x01, 0x01}},
      {{}, {}},
      {{0x00}, {0x01, 0x00}},                                  // a single zero stays literal
      {{0x05, 0x05, 0x06}, {0x03, 0x05, 0x05, 0x06}},          // an inner pair stays literal
      {{0x05, 0x00, 0x00, 0x06}, {0x01, 0x05, 0x00, 0x01, 0x06}},
      {{0x05, 0x05, 0x05, 0x00}, {0x01, 0x05, 0x81, 0x01, 0x00}},
  };
}

TEST(PeerRle, CodesBothWays) {
  for (const RleCase& c : RleCases()) {
    EXPECT_EQ(Encode(c.frame), c.code) << "frame of " << c.frame.size();
    std::array<uint8_t, kPeerMaxFrameBytes + 1> out{};
    const auto count = PeerRleDecode(c.code, out);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(Bytes(out.begin() + 1, out.begin() + 1 + *count), c.frame);
  }
}

TEST(PeerRle, LongLiteralsSplitAt127AndEveryFrameRoundTrips) {
  Bytes counting(513);
  for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(i % 251 + 1);
  const Bytes code = Encode(counting);
  ASSERT_EQ(code.size(), kPeerMaxCodeBytes);
  EXPECT_EQ(code[0], 127);
  EXPECT_EQ(code[128], 127);
  EXPECT_EQ(code[4 * 128], 513 - 4 * 127);

  // Frames built from few values, so runs, pairs and zeros meet in every order.
  uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    state = state * 1103515245 + 12345;
    Bytes frame((state >> 8) % 514);
    for (uint8_t& b : frame) {
      state = state * 1103515245 + 12345;
      const uint32_t pick = (state >> 16) % 5;
      b = pick < 2 ? 0 : pick < 4 ? 0x33 : static_cast<uint8_t>(state >> 24);
    }
    std::array<uint8_t, kPeerMaxFrameBytes + 1> out{};
    const auto count = PeerRleDecode(Encode(frame), out);
    ASSERT_TRUE(count.has_value());
    ASSERT_EQ(Bytes(out.begin() + 1, out.begin() + 1 + *count), frame) << "round " << round;
  }
}

TEST(PeerRle, DecoderStaysInsideItsInputAndItsCapacity) {
  std::array<uint8_t, kPeerMaxFrameBytes + 1> out{};
  // A literal that runs past the datagram: the frame is dropped.
  const Bytes cut = {0x02, 0x11, 0x05, 0x22};
  EXPECT_FALSE(PeerRleDecode(cut, out).has_value());
  // A leading repeat repeats the preset zero.
  out.fill(0xee);
  EXPECT_EQ(PeerRleDecode(Bytes{0x81}, out), 2u);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
  // Repeats stop at the capacity; the rest of the code is not read.
  const Bytes flood = {0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
  EXPECT_EQ(PeerRleDecode(flood, out), kPeerMaxFrameBytes);
  std::array<uint8_t, 4> small{};
  EXPECT_EQ(PeerRleDecode(Bytes{0x00, 0x00}, small), 3u);
}

TEST(PeerPacket, BuildsTheGoldenPackets) {
  std::array<uint8_t, kPeerPacketBytes> out{};
  auto built = [&](size_t length) { return Bytes(out.begin(), out.begin() + length); };

  EXPECT_EQ(built(PeerBuildRequest(0x5a, 0x11, PeerKeyOf("front"), "pw", 3, PeerKeyOf("pw"), out)),
            (Bytes{0x04,        // connection request, never scrambled
                   0x52, 0xcd,  // nonce 0x5a, session 0x11
                   0xfe, 0xf0, 0xea, 0xa9,  // the key of "front", big-endian
                   0xde, 0xab,              // "pw"
                   0xde,                    // its terminator
                   0x3d, 0x26, 0x37}));     // three zero bytes of padding
  const uint8_t none[1] = {};
  EXPECT_EQ(built(PeerBuildPacket(PeerPacket::kRefusal, 0x33, 0, std::span(none, 0), kPeerSeed, out)),
            (Bytes{0x02, 0x2c, 0x83}));
  const uint8_t session[] = {0x11};
  EXPECT_EQ(built(PeerBuildPacket(PeerPacket::kAccept, 0x44, 0x22, session, PeerKeyOf("front"), out)),
            (Bytes{0x06, 0x66, 0xbf, 0xaf}));
  // DMX data: only bytes 1-2 are scrambled, the code is sent plain.
  const Bytes code = Encode({0x00, 0xff, 0x10});
  EXPECT_EQ(built(PeerBuildPacket(PeerPacket::kDmxData, 0x01, 0x02, code, PeerKeyOf("pw"), out)),
            (Bytes{0x0c, 0x09, 0x2a, 0x03, 0x00, 0xff, 0x10}));
}

TEST(PeerPacket, RequestNeverPassesTheBuffer) {
  std::array<uint8_t, kPeerPacketBytes> out{};
  const std::string huge(900, 'x');
  EXPECT_EQ(PeerBuildRequest(1, 2, 3, huge, 16, 4, out), kPeerPacketBytes);
  std::array<uint8_t, 2> tiny{};
  EXPECT_EQ(PeerBuildRequest(1, 2, 3, "pw", 1, 4, tiny), 0u);
}

}  // namespace

}  // namespace peer_codec_test
