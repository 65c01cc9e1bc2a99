// Frame sequences for the recorder benchmarks: 513-byte frames (start code
// and 512 slots) in which a few slots move (sparse), every other slot moves
// (dense) or every slot moves (full), over 64 frames that repeat.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace bench {

using RecFrame = std::array<uint8_t, 513>;

enum class RecChange { kSparse, kDense, kFull };

inline std::vector<RecFrame> RecFrames(RecChange change) {
  std::vector<RecFrame> frames(64);
  RecFrame frame{};
  for (uint32_t slot = 1; slot <= 512; ++slot) frame[slot] = static_cast<uint8_t>(slot % 3 == 0 ? 0 : 128);
  for (uint32_t i = 0; i < frames.size(); ++i) {
    for (uint32_t slot = 1; slot <= 512; ++slot) {
      const bool moves = change == RecChange::kFull || (change == RecChange::kDense && slot % 2 == 0) ||
                         (change == RecChange::kSparse && slot % 64 == i % 64);
      if (moves) frame[slot] = static_cast<uint8_t>(frame[slot] + 7 + slot);
    }
    frames[i] = frame;
  }
  return frames;
}

}  // namespace bench
