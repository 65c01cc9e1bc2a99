// A DMX level (0..255) as the whole percent the windows, printouts and
// exchange files show: (level x 25700 + 32768) >> 16, the nearest percent
// (255 shows 100, 128 shows 50, 1 shows 0).
// Any thread.
#pragma once

#include <cstdint>

constexpr uint8_t LevelToPercent(uint8_t level) noexcept {
  return static_cast<uint8_t>((level * 25700u + 32768u) >> 16);
}
