/*
 * Builds E1.31 data packets and takes received ones apart, all in memory the caller owns.
 * BuildE131Data has CE131Packet::Init lay down the constant header, then writes the fields that
 * differ per packet over it. ParseE131Dmx lets ValidateE131 vouch for the sizes before it reads
 * the universe or the slots. No state survives a call, so the sequence number has to come from the
 * caller.
 */
#include "remote/sacn/sacn_packet.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

constexpr uint8_t kAcnId[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr uint32_t kVectorRootData = 4;
constexpr uint32_t kVectorFramingData = 2;
constexpr uint8_t kVectorDmpSetProperty = 0x02;
constexpr uint8_t kDmpAddressDataType = 0xA1;
constexpr uint16_t kFlags = 0x7000;
// What each flags-and-length field counts beyond n: from its own field to the
// start of the property values.
constexpr uint32_t kRootLengthExtra = kE131HeaderBytes - 16;                  // 109
constexpr uint32_t kFramingLengthExtra = kE131HeaderBytes - kE131FramingOffset;  // 87
constexpr uint32_t kDmpLengthExtra = kE131HeaderBytes - kE131DmpOffset;          // 10
constexpr size_t kSourceNameOffset = 44;
constexpr size_t kSourceNameBytes = 64;
constexpr size_t kPriorityOffset = 108;
constexpr size_t kSequenceOffset = 111;
constexpr size_t kUniverseOffset = 113;
constexpr size_t kCountOffset = 123;
constexpr size_t kCidOffset = 22;

// Stores byte by byte, so neither the host's byte order nor the alignment of `at` matters. Bits
// above the low 16 are dropped, which Put32 relies on for its second half.
void Put16(uint8_t* at, uint32_t value) noexcept {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}
void Put32(uint8_t* at, uint32_t value) noexcept {
  Put16(at, value >> 16);
  Put16(at + 2, value);
}
uint16_t Get16(const uint8_t* at) noexcept { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
// The cast comes before the shift because a uint16_t would be promoted to a signed int, which a
// high half of 0x8000 or more overflows.
uint32_t Get32(const uint8_t* at) noexcept {
  return static_cast<uint32_t>(Get16(at)) << 16 | Get16(at + 2);
}

}  // namespace

void CE131Packet::Init(std::span<uint8_t> buffer, uint32_t n) {
  assert(n >= 1 && n <= kE131MaxValues);
  n = std::clamp<uint32_t>(n, 1, kE131MaxValues);
  *this = CE131Packet{};
  // Only room for the header is checked; the n value bytes behind it are the caller's
  // responsibility.
  if (buffer.size() < kE131HeaderBytes) return;
  uint8_t* const p = buffer.data();
  // The buffer may be uninitialised stack memory. Clearing it supplies every field not written
  // below, among them the synchronisation address, the options and the padding of the source name.
  std::memset(p, 0, kE131HeaderBytes);
  Put16(p + 0, 0x0010);  // preamble size
  Put16(p + 2, 0x0000);  // post-amble size
  std::memcpy(p + 4, kAcnId, sizeof kAcnId);
  // With n = 513 the length is 513 + 109 = 622 (0x26E), so the field becomes 0x726E.
  Put16(p + 16, kFlags | (n + kRootLengthExtra));
  Put32(p + 18, kVectorRootData);
  Put16(p + kE131FramingOffset, kFlags | (n + kFramingLengthExtra));
  Put32(p + 40, kVectorFramingData);
  p[kPriorityOffset] = kE131DefaultPriority;
  Put16(p + kE131DmpOffset, kFlags | (n + kDmpLengthExtra));
  p[117] = kVectorDmpSetProperty;
  p[118] = kDmpAddressDataType;
  Put16(p + 119, 0x0000);  // first property address
  Put16(p + 121, 0x0001);  // address increment
  Put16(p + kCountOffset, n);
  root = p;
  framing = p + kE131FramingOffset;
  dmp = p + kE131DmpOffset;
  total_length = static_cast<uint32_t>(kE131HeaderBytes) + n;
}

size_t BuildE131Data(std::span<uint8_t, kE131MaxDatagramBytes> buffer, const SacnCid& cid,
                     uint8_t priority, uint8_t sequence, uint16_t universe,
                     std::span<const uint8_t> slots) {
  const size_t count = std::min<size_t>(slots.size(), kE131MaxValues - 1);
  CE131Packet packet;
  // The start code counts as a value: 3 slots give n = 4 and a length of 129. n lies in 1..513 and
  // the span's fixed extent covers the header, so Init always sets `root`.
  packet.Init(buffer, static_cast<uint32_t>(count + 1));
  std::memcpy(packet.root + kCidOffset, cid.data(), cid.size());
  // At most 63 bytes are copied, so the name keeps at least one of Init's zeros as its terminator.
  const size_t name_bytes = std::min(kSacnSourceName.size(), kSourceNameBytes - 1);
  std::memcpy(packet.root + kSourceNameOffset, kSacnSourceName.data(), name_bytes);
  packet.root[kPriorityOffset] = priority;
  packet.root[kSequenceOffset] = sequence;
  Put16(packet.root + kUniverseOffset, universe);
  packet.root[kE131HeaderBytes] = 0;  // start code: DMX levels
  // An empty span may have a null data pointer, which memcpy must not be given.
  if (count != 0) std::memcpy(packet.root + kE131HeaderBytes + 1, slots.data(), count);
  return packet.total_length;
}

bool ValidateE131(SE131Layers* layers, std::span<const uint8_t> packet) {
  // This has to come first: all the fixed offsets read below lie under 125.
  if (packet.size() < kE131HeaderBytes) return false;
  const uint8_t* const p = packet.data();
  if (Get16(p) != 0x0010 || p[2] != 0 || p[3] != 0) return false;
  if (std::memcmp(p + 4, kAcnId, 4) != 0) return false;  // "ASC-" only
  if (Get32(p + 18) != kVectorRootData) return false;
  if (Get32(p + 40) != kVectorFramingData) return false;
  if (p[117] != kVectorDmpSetProperty || p[118] != kDmpAddressDataType) return false;
  if (Get16(p + 119) != 0) return false;
  if (Get16(p + 121) != 1) return false;
  const uint16_t count = Get16(p + kCountOffset);
  // The subtraction wraps in 16 bits, so one comparison tests both ends: a count of 0 becomes
  // 65535 and fails, 513 becomes 512 and passes, 514 becomes 513 and fails.
  if (static_cast<uint16_t>(count - 1) > kE131MaxValues - 1) return false;
  // Bytes beyond the counted values are tolerated; only a datagram shorter than its count is
  // refused.
  if (kE131HeaderBytes + count > packet.size()) return false;
  if (layers) {
    layers->root = p;
    layers->framing = p + kE131FramingOffset;
    layers->dmp = p + kE131DmpOffset;
  }
  return true;
}

std::optional<SE131Dmx> ParseE131Dmx(std::span<const uint8_t> datagram) {
  if (!ValidateE131(nullptr, datagram)) return std::nullopt;
  if (datagram[kE131HeaderBytes] != 0) return std::nullopt;  // not DMX levels
  const uint16_t count = Get16(datagram.data() + kCountOffset);
  SE131Dmx dmx;
  dmx.universe = Get16(datagram.data() + kUniverseOffset);
  // A count of 1 gives an empty view. The view is valid only as long as the datagram's bytes are.
  dmx.slot_bytes = datagram.subspan(kE131HeaderBytes + 1, count - 1u);
  return dmx;
}
