// Timecode signals for the tests of the timecode readers: linear timecode
// as 16-bit mono samples at 48 kHz (biphase mark, full scale, one level per
// sample, counting up from a start time at 25 frames a second, each frame
// with its phase correction bit), and MIDI
// timecode as the quarter-frame packets of one time.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/devices/audio_input.h"

namespace timecode_signal {

inline constexpr uint32_t kLtcRate = 48000;
inline constexpr uint32_t kLtcFps = 25;

// `frames` LTC frames from h:m:s:00, little-endian bytes.
inline std::vector<uint8_t> LtcBytes(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames) {
  constexpr uint32_t kCell = kLtcRate / kLtcFps / 80;
  std::vector<uint8_t> bytes;
  int16_t level = 30000;
  const auto put_sample = [&](int16_t sample) {
    bytes.push_back(static_cast<uint8_t>(sample));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
  };
  const auto put_byte = [&](uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
      level = static_cast<int16_t>(-level);
      for (uint32_t s = 0; s < kCell; ++s) {
        if ((byte >> bit & 1) && s == kCell / 2) level = static_cast<int16_t>(-level);
        put_sample(level);
      }
    }
  };
  for (uint32_t n = 0; n < frames; ++n) {
    const uint32_t f = n % kLtcFps;
    uint32_t s = seconds + n / kLtcFps;
    const uint32_t m = minutes + s / 60;
    s %= 60;
    std::array<uint8_t, 8> data = {
        static_cast<uint8_t>(f % 10), static_cast<uint8_t>(f / 10), static_cast<uint8_t>(s % 10),
        static_cast<uint8_t>(s / 10), static_cast<uint8_t>(m % 10), static_cast<uint8_t>(m / 10),
        static_cast<uint8_t>(hours % 10), static_cast<uint8_t>(hours / 10)};
    int ones = 0;
    for (uint8_t byte : data) ones += std::popcount(byte);
    if (ones % 2 == 0) data[7] ^= 0x08;  // phase correction bit 59: an odd count of ones
    for (uint8_t byte : data) put_byte(byte);
    put_byte(0xFC);  // sync word
    put_byte(0xBF);
  }
  return bytes;
}

inline platform::AudioFormat LtcFormat() { return platform::AudioFormat{kLtcRate, 1, 16, true, false}; }

// The eight quarter frames of a time at 25 frames a second (rate code 1),
// piece 0 first, then piece 0 of the next time, which completes the first.
inline std::vector<std::vector<uint8_t>> MtcQuarterFrames(uint32_t h, uint32_t m, uint32_t s, uint32_t f) {
  const uint32_t nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) | 1u << 1};
  std::vector<std::vector<uint8_t>> packets;
  for (uint32_t piece = 0; piece < 8; ++piece) {
    packets.push_back({0xF1, static_cast<uint8_t>(piece << 4 | nibbles[piece])});
  }
  const uint32_t next = f + 2;
  packets.push_back({0xF1, static_cast<uint8_t>(next & 15)});
  return packets;
}

}  // namespace timecode_signal
