// The E1.31 (streaming ACN) data packet: building, receive validation and
// the multicast group of a universe.
// A packet of n property values (the start code and n - 1 slots) is 125 + n
// bytes, every multi-byte field big-endian: the root layer (preamble 0x0010,
// post-amble 0, "ASC-E1.17\0\0\0", flags-and-length 0x7000 | (n + 109),
// vector 4, the 16-byte CID), the framing layer at 38 (0x7000 | (n + 87),
// vector 2, the 64-byte source name, priority, synchronisation address 0,
// sequence, options 0, universe) and the DMP layer at 115 (0x7000 | (n + 10),
// vector 2, address and data type 0xA1, first address 0, increment 1, count
// n), then the property values. Each length counts from its own field to the
// end of the packet; 12 length bits hold at most 4095, so n is kept to
// 1..513 (a start code and at most 512 slots).
// Receive: ValidateE131 checks the length, preamble, post-amble, "ASC-" (the
// rest of the identifier is not compared), the three vectors, the DMP
// addressing and that the count (1..513) fits the datagram; flags-and-length
// fields, CID, name, priority, sequence, options and the synchronisation
// address are not examined.
// Any thread: pure functions over caller-owned bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

inline constexpr uint16_t kSacnUdpPort = 5568;
inline constexpr size_t kE131HeaderBytes = 125;
inline constexpr uint32_t kE131MaxValues = 513;  // start code and 512 slots
inline constexpr size_t kE131MaxDatagramBytes = kE131HeaderBytes + kE131MaxValues;  // 638
inline constexpr size_t kE131FramingOffset = 38;
inline constexpr size_t kE131DmpOffset = 115;
inline constexpr uint8_t kE131DefaultPriority = 100;
inline constexpr uint8_t kE131MaxPriority = 200;
// The source name every packet carries.
inline constexpr std::string_view kSacnSourceName = "Quorvane";

using SacnCid = std::array<uint8_t, 16>;

// A view over a packet buffer the caller owns: the three layers and the
// packet's whole length.
struct CE131Packet {
  uint8_t* root = nullptr;     // byte 0
  uint8_t* framing = nullptr;  // byte 38
  uint8_t* dmp = nullptr;      // byte 115
  uint32_t total_length = 0;   // 125 + n

  // Writes the header, bytes 0 to 124, for n property values (the template:
  // zero CID and name, priority 100, sequence 0, universe 0) and points the
  // view into `buffer`, which must hold 125 + n bytes; bytes from 125 on are
  // left as they are. n outside 1..513 is a caller's fault: it asserts in
  // debug builds and is clamped otherwise, so no length spills into the
  // flags. A buffer too short for the header leaves the view empty.
  void Init(std::span<uint8_t> buffer, uint32_t n);
};

// Builds a whole data packet with start code 0 for `slot_bytes` (at most 512 are
// taken) into `buffer`; answers its length, 126 to 638.
size_t BuildE131Data(std::span<uint8_t, kE131MaxDatagramBytes> buffer, const SacnCid& cid,
                     uint8_t priority, uint8_t sequence, uint16_t universe,
                     std::span<const uint8_t> slot_bytes);

// The layers of a packet that passed validation.
struct SE131Layers {
  const uint8_t* root = nullptr;
  const uint8_t* framing = nullptr;
  const uint8_t* dmp = nullptr;
};

// True when the packet passes the receive checks; `layers` (may be null)
// then points into it.
bool ValidateE131(SE131Layers* layers, std::span<const uint8_t> packet);

// What a valid packet with start code 0 carries: its universe and its slots
// (a view into the datagram, count - 1 bytes, possibly none).
struct SE131Dmx {
  uint16_t universe = 0;
  std::span<const uint8_t> slot_bytes;
};

// The DMX data of a valid packet; nothing for an invalid one or one with
// another start code (0xDD, per-slot priorities, included).
std::optional<SE131Dmx> ParseE131Dmx(std::span<const uint8_t> datagram);

// 239.255.hi.lo: the multicast group of a universe, host order.
constexpr uint32_t SacnGroupAddress(uint16_t universe) noexcept { return 0xEFFF0000u | universe; }
