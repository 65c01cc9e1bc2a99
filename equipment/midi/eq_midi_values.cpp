/*
 * Computes a control's new value from a controller move. It cuts out the part the controller
 * drives, moves that part absolutely or relatively, and puts it back beside the untouched bits.
 */
#include "equipment/midi/eq_midi_values.h"

#include <algorithm>

namespace {

constexpr uint32_t kCoarseShift = 9;
constexpr uint32_t kFineMask = 0x1FF;

}  // namespace

SEqMidiMove EqMidiMoveControl(uint32_t current, bool wide, EqMidiPart part, int32_t v, int32_t d,
                              bool relative) noexcept {
  const uint32_t full = wide ? 65535u : 255u;
  // One channel has no coarse and fine parts, so either controller moves the whole value.
  if (!wide) part = EqMidiPart::kWhole;
  current = std::min(current, full);
  const auto fader = static_cast<uint32_t>(std::clamp(v, 0, 127));
  // The part the controller moves, its top, and how it goes back into the value.
  uint32_t x = current;
  uint32_t top = full;
  if (part == EqMidiPart::kCoarse) {
    x = current >> kCoarseShift;
    top = 127;
  } else if (part == EqMidiPart::kFine) {
    x = current & kFineMask;
    top = kFineMask;
  }
  const auto compose = [&](uint32_t moved) {
    switch (part) {
      case EqMidiPart::kCoarse: return (moved << kCoarseShift) | (current & kFineMask);
      case EqMidiPart::kFine: return (current & ~kFineMask & 0xFFFFu) | moved;
      case EqMidiPart::kWhole: break;
    }
    return moved;
  };
  if (!relative || d < 0) {
    uint32_t moved = 0;
    switch (part) {
      // Adding 63 rounds to nearest: v 64 of 255 gives 16383 / 127 = 129.
      case EqMidiPart::kWhole: moved = (fader * full + 63) / 127; break;
      case EqMidiPart::kCoarse: moved = fader; break;
      // The top bits of v fill the low two, so 127 reaches 511, not 508.
      case EqMidiPart::kFine: moved = (fader * 4) | (fader >> 5); break;
    }
    return {compose(moved), false};
  }
  const auto previous = static_cast<uint32_t>(std::min(d, 127));
  uint32_t moved = x;
  const bool down = fader < previous;
  if (down) {
    // Moving down means previous is at least 1, so the division holds.
    moved = (x * fader + previous / 2) / previous;
  } else if (previous != 127) {
    const uint32_t span = 127 - previous;
    moved = top - ((top - x) * (127 - fader) + span / 2) / span;
  }
  const bool at_end = down ? x == 0 : x == top;
  // With x 1 and d 100, v 99 still gives 1; keeping 100 lets v 49 reach 0.
  return {compose(moved), moved == x && !at_end};
}
