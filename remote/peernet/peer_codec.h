// The peer network's wire format: packet types, keys, the packet keystream
// and the run-length code of a DMX frame.
// A packet is the type byte (never scrambled), a nonce, a session byte and a
// payload. Bytes 1 on are scrambled from a 32-bit state that starts at a key:
// each plain byte p is sent as p ^ low byte of ((~s) >> 8 ^ ~s), then
// s = (s >> 8) ^ T[(p ^ s) & 0xFF] with the CRC-32 table T. The key of a
// password is ~(the CRC register run from the seed "RMQT", read
// little-endian, over the password's bytes). Type 12 scrambles only bytes
// 1-2; its payload is the run-length code of the frame (start code first):
// code 0 stands for two zeros, 1..127 for that many literal bytes that
// follow, 0x80..0xFF for (code & 0x7F) + 1 repeats of the byte before.
// Other copies of the program read these bytes: nothing here may change.
// Any thread: pure functions over caller-owned bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

inline constexpr uint32_t kPeerSeed = 0x54514D52;   // "RMQT" read little-endian
inline constexpr size_t kPeerPacketBytes = 768;     // send and receive buffers
inline constexpr size_t kPeerMaxFrameBytes = 513;   // start code and 512 slots
inline constexpr size_t kPeerHeaderBytes = 3;       // type, nonce, session
// The longest code of a frame: every byte literal, one code byte per 127.
inline constexpr size_t kPeerMaxCodeBytes = kPeerMaxFrameBytes + (kPeerMaxFrameBytes + 126) / 127;

enum class PeerPacket : uint8_t {
  kRefusal = 2,
  kRequest = 4,
  kDisconnect = 5,
  kAccept = 6,
  kBusy = 7,
  kDmxData = 12,
  kDmxUnchanged = 13,
  kKeepAlive = 14,
};

// The key a password stands for on the wire.
uint32_t PeerKeyOf(std::string_view password) noexcept;

// The packet keystream, run byte by byte from a key (or the seed).
class PeerScrambler {
 public:
  explicit PeerScrambler(uint32_t key) noexcept : m_state(key) {}
  uint8_t Scramble(uint8_t plain) noexcept;
  uint8_t Unscramble(uint8_t sent) noexcept;
  void Scramble(std::span<uint8_t> bytes) noexcept {
    for (uint8_t& b : bytes) b = Scramble(b);
  }
  void Unscramble(std::span<uint8_t> bytes) noexcept {
    for (uint8_t& b : bytes) b = Unscramble(b);
  }

 private:
  uint32_t m_state;
};

// Codes `frame` (at most kPeerMaxFrameBytes) into `code`, which must hold
// kPeerMaxCodeBytes; answers the code's length.
size_t PeerRleEncode(std::span<const uint8_t> frame, std::span<uint8_t> code) noexcept;

// Decodes `code` into out[1..]: out[0] is preset to zero, so a leading repeat
// repeats zero. Writing stops when `out` is full (its size less one is the
// capacity). Answers the bytes written after out[0]; nothing when a literal
// runs past the end of `code` (the frame is then to be dropped).
std::optional<size_t> PeerRleDecode(std::span<const uint8_t> code, std::span<uint8_t> out) noexcept;

// Writes a whole packet into `out` (kPeerPacketBytes long) and scrambles it
// from `key`: bytes 1 to the end, or only bytes 1-2 for type 12. A payload
// that does not fit is cut. Answers the packet's length.
size_t PeerBuildPacket(PeerPacket type, uint8_t nonce, uint8_t session,
                       std::span<const uint8_t> payload, uint32_t key,
                       std::span<uint8_t> out) noexcept;
// A connection request: the sender's own key (big-endian), the password the
// receiver expects, a zero byte and `padding` more zero bytes (1..16 on the
// wire), scrambled with the receiver's key. Whatever would pass the end of
// `out` is left off.
size_t PeerBuildRequest(uint8_t nonce, uint8_t session, uint32_t own_key, std::string_view password,
                        size_t padding, uint32_t remote_key, std::span<uint8_t> out) noexcept;
