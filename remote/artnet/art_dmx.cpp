/*
 * Converts between slot bytes and an ArtDmx datagram, in both directions and without shared state.
 * Building writes the header fields over a cleared packet; parsing tests the size before it reads
 * a field, and its result points into the caller's bytes, so those must outlive it.
 */
#include "remote/artnet/art_dmx.h"

#include <algorithm>
#include <cstring>

namespace {

// The ID field, its terminating zero included.
constexpr uint8_t kArtNetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr uint8_t kProtocolVersion = 14;
// Shorter than this the ID cannot be checked; shorter than the header the
// length field is missing.
constexpr size_t kShortestWithId = 11;

}  // namespace

void BuildArtDmx(ArtDmxDatagram& packet, uint16_t universe_word, std::span<const uint8_t> slots) {
  // A reused packet still holds the previous frame, so the clearing is what makes the tail past a
  // shorter length zero.
  packet.fill(0);
  std::memcpy(packet.data(), kArtNetId, sizeof kArtNetId);
  packet[8] = static_cast<uint8_t>(kArtOpDmx & 0xFF);
  packet[9] = static_cast<uint8_t>(kArtOpDmx >> 8);
  packet[10] = 0;
  packet[11] = kProtocolVersion;
  packet[12] = 0;  // sequence: off
  packet[13] = 0;  // physical port
  packet[14] = static_cast<uint8_t>(universe_word & 0xFF);
  packet[15] = static_cast<uint8_t>(universe_word >> 8);
  const size_t count = std::min(slots.size(), kArtDmxMaxSlots);
  // 3 slots give length 4, and 512 gives 513 with the low bit dropped, 512 again, so rounding
  // cannot pass the maximum.
  const size_t length = (count + 1) & ~size_t{1};  // an odd count gains one zero slot
  packet[16] = static_cast<uint8_t>(length >> 8);
  packet[17] = static_cast<uint8_t>(length & 0xFF);
  // An empty span may hold a null pointer, which memcpy must not be given.
  if (count != 0) std::memcpy(packet.data() + kArtDmxHeaderBytes, slots.data(), count);
}

std::optional<SArtDmxData> ParseArtDmx(std::span<const uint8_t> datagram, ArtDmxChecks checks) {
  const size_t size = datagram.size();
  if (size < kShortestWithId || std::memcmp(datagram.data(), kArtNetId, sizeof kArtNetId) != 0) {
    return std::nullopt;
  }
  if (size < kArtDmxHeaderBytes + 1) return std::nullopt;
  const uint16_t op = static_cast<uint16_t>(datagram[8] | datagram[9] << 8);
  if (op != kArtOpDmx) return std::nullopt;
  uint16_t length = static_cast<uint16_t>(datagram[16] << 8 | datagram[17]);
  if (checks == ArtDmxChecks::kOneSender) {
    length = std::min<uint16_t>(length, kArtDmxMaxSlots);
  } else if (static_cast<uint16_t>(length - 2) > kArtDmxMaxSlots - 2) {
    // The unsigned subtraction wraps 0 to 65534 and 1 to 65535, so one comparison refuses lengths
    // that are too short or too long.
    return std::nullopt;
  }
  if (kArtDmxHeaderBytes + length > size) return std::nullopt;
  SArtDmxData data;
  data.universe = static_cast<uint16_t>(datagram[14] | datagram[15] << 8);
  data.slot_bytes = datagram.subspan(kArtDmxHeaderBytes, length);
  return data;
}
