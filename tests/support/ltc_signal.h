// Linear timecode as a test writes it: whole 80-bit frames in biphase-mark
// code (the level flips at every cell start, and mid-cell for a 1), least
// significant bit first, 64 data bits then the sync word; one level per
// sample, `cell` samples a bit (48 kHz at 25 fps: 24), or a cell that is no
// whole number of samples (WithCell: 8 kHz at 30 fps, or code played off
// speed), each half cell ending on the sample it ends in. Frames count up from
// a start time at a whole-number rate, each with its phase correction bit
// (bit 59 at 25 fps, else bit 27) giving the 80-bit word an even count of
// zeros; `Times` lists them as "RATE HH:MM:SS:FF".
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace engine_test {

class LtcSignal {
 public:
  LtcSignal(uint32_t fps, uint32_t cell, int16_t amplitude = 20000) : m_fps(fps), m_cell(cell), m_level(amplitude) {}
  // `bits` cells in `samples` samples: WithCell(30, 8000, 30 * 80) is 30 fps
  // at 8 kHz, WithCell(24, 48000 * 10, 24 * 80 * 11) 24 fps played 1.1 times
  // as fast at 48 kHz.
  static LtcSignal WithCell(uint32_t fps, uint32_t samples, uint32_t bits) {
    LtcSignal signal(fps, samples);
    signal.m_cell_bits = bits;
    return signal;
  }

  // `count` frames from hh:mm:ss:ff.
  void Put(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames, uint32_t count) {
    for (uint32_t n = 0; n < count; ++n) {
      std::array<uint8_t, 8> data = {
          static_cast<uint8_t>(frames % 10),  static_cast<uint8_t>(frames / 10),
          static_cast<uint8_t>(seconds % 10), static_cast<uint8_t>(seconds / 10),
          static_cast<uint8_t>(minutes % 10), static_cast<uint8_t>(minutes / 10),
          static_cast<uint8_t>(hours % 10),   static_cast<uint8_t>(hours / 10)};
      int ones = 0;
      for (uint8_t byte : data) ones += std::popcount(byte);
      if (ones % 2 == 0) data[m_fps == 25 ? 7 : 3] ^= 0x08;
      for (uint8_t byte : data) PutByte(byte);
      PutByte(0xFC);  // sync word 0011 1111 1111 1101, as sent
      PutByte(0xBF);
      char text[32];
      std::snprintf(text, sizeof text, "%u %02u:%02u:%02u:%02u", m_fps, hours, minutes, seconds, frames);
      m_times.emplace_back(text);
      if (++frames == m_fps) {
        frames = 0;
        if (++seconds == 60) {
          seconds = 0;
          if (++minutes == 60) {
            minutes = 0;
            hours = (hours + 1) % 24;
          }
        }
      }
    }
  }
  const std::vector<int16_t>& Samples() const { return m_samples; }
  const std::vector<std::string>& Times() const { return m_times; }
  // The samples as `channels` channels of `bits` little-endian signed bits,
  // the same value in each channel.
  std::vector<uint8_t> Bytes(uint32_t bits = 16, uint32_t channels = 1) const {
    std::vector<uint8_t> bytes;
    for (int16_t sample : m_samples)
      for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t low = 0; low + 2 < bits / 8; ++low) bytes.push_back(0);
        bytes.push_back(static_cast<uint8_t>(sample));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
      }
    return bytes;
  }

 private:
  void PutByte(uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
      m_level = static_cast<int16_t>(-m_level);
      PutHalfCell();
      if (byte >> bit & 1) m_level = static_cast<int16_t>(-m_level);
      PutHalfCell();
    }
  }
  void PutHalfCell() {
    ++m_half_cells;
    const uint64_t end = m_half_cells * m_cell / (2 * uint64_t{m_cell_bits});
    while (m_samples.size() < end) m_samples.push_back(m_level);
  }
  uint32_t m_fps;
  uint32_t m_cell;           // samples in m_cell_bits cells
  uint32_t m_cell_bits = 1;
  uint64_t m_half_cells = 0;  // half cells written
  int16_t m_level;
  std::vector<int16_t> m_samples;
  std::vector<std::string> m_times;
};

}  // namespace engine_test
