// The linear gains of an attenuator: a master gain and one gain per channel,
// in 1/256 steps (256 is unity), and the bypass flag the table carries when
// it travels in a file or state chunk.
// A plain value; whoever holds it guards it.
#pragma once

#include <array>
#include <cstdint>

struct CChanGainTable {
  static constexpr uint16_t kUnity = 256;
  static constexpr uint32_t kChannels = 512;

  uint16_t flag = 0;
  uint16_t master = kUnity;
  std::array<uint16_t, kChannels> gain;

  CChanGainTable() noexcept { Reset(); }
  // Flag 0, master and every gain at unity.
  void Reset() noexcept {
    flag = 0;
    master = kUnity;
    gain.fill(kUnity);
  }
};
