// The ArtDmx packet: the one Art-Net packet the program builds or accepts.
// Layout: "Art-Net\0", OpCode 0x5000 little-endian, protocol version 0, 14,
// sequence 0, physical 0, the 15-bit Port-Address little-endian (Net in bits
// 8-14, Sub-Net in 4-7, Universe in 0-3), the data length big-endian (the
// slot count rounded up to even), then the slots without a start code. The
// datagram is always 530 bytes: the data area past the length is zero.
// Receive checks, in order (any failure drops the datagram): at least 11
// bytes and the 8 ID bytes; at least 19 bytes; OpCode 0x5000; length 2..512;
// 18 + length within the datagram. Version, sequence and physical are not
// looked at, odd lengths pass, and the Port-Address is read as 16 bits.
// The one-sender checks (a module that takes one sender's datagrams as they
// come, before any merging): at least 19 bytes and the 8 ID bytes; OpCode
// 0x5000; the length clamped to 512, then 18 + length within the datagram.
// Any length up to 512 passes there, 0 and 1 included, and a length above
// 512 is cut rather than refused.
// Any thread: pure functions over caller-owned bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr uint16_t kArtNetUdpPort = 6454;
inline constexpr size_t kArtDmxHeaderBytes = 18;
inline constexpr size_t kArtDmxMaxSlots = 512;
inline constexpr size_t kArtDmxDatagramBytes = kArtDmxHeaderBytes + kArtDmxMaxSlots;  // 530
inline constexpr uint16_t kArtOpDmx = 0x5000;

using ArtDmxDatagram = std::array<uint8_t, kArtDmxDatagramBytes>;

// Fills the whole datagram for `universe_word` and the slot bytes (at most
// 512 are taken; more are cut).
void BuildArtDmx(ArtDmxDatagram& packet, uint16_t universe_word, std::span<const uint8_t> slot_bytes);

// What a valid ArtDmx carries: the 16-bit Port-Address and the data bytes
// (a view into the datagram, Length bytes long).
struct SArtDmxData {
  uint16_t universe = 0;
  std::span<const uint8_t> slot_bytes;
};

enum class ArtDmxChecks : uint8_t {
  kReceive,    // the port's receive checks
  kOneSender,  // the one-sender checks
};

// The data of a valid ArtDmx; nothing for anything else. Reads no byte past
// the datagram's end.
std::optional<SArtDmxData> ParseArtDmx(std::span<const uint8_t> datagram,
                                       ArtDmxChecks checks = ArtDmxChecks::kReceive);
