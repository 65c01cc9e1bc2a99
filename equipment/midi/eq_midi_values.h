// What a MIDI controller does to the value of a fixture control.
// A control of one channel ranges 0..255 and one of two or more channels
// 0..65535. A 16-bit control with only a coarse controller spreads the
// controller over the whole range; with a fine controller as well, the
// coarse one holds the top 7 bits and the fine one the low 9 bits.
// Absolute faders (v the controller's new value 0..127):
//   whole value: (v x max + 63) / 127;
//   coarse part: the top 7 bits become v;
//   fine part: the low 9 bits become (v x 4) | (v >> 5).
// Relative faders scale the part by the fader's move from d (the value
// delivered before) to v, so that the fader's end is the range's end:
//   v < d:  x' = (x v + d / 2) / d;
//   v >= d: x' = M - ((M - x)(127 - v) + (127 - d) / 2) / (127 - d),
//           x stays when d is 127;
// with M the part's top (255, 65535, 127 for the coarse and 511 for the
// fine part). A relative move that changes nothing while the part is not
// at the end it moves towards keeps d as the fader's reference, so that a
// slow fader still gets the value moving.
#pragma once

#include <cstdint>

enum class EqMidiPart : uint8_t {
  kWhole = 0,   // the control's whole value
  kCoarse = 1,  // the top 7 bits of a 16-bit value
  kFine = 2,    // the low 9 bits of a 16-bit value
};

struct SEqMidiMove {
  uint32_t value = 0;           // the control's new value
  bool keep_reference = false;  // d stays the fader's reference
  bool operator==(const SEqMidiMove&) const = default;
};

// The new value of a control now at `current` (`wide`: two or more
// channels) when controller value `v` follows `d` (both 0..127, d < 0:
// none delivered yet, treated as absolute).
SEqMidiMove EqMidiMoveControl(uint32_t current, bool wide, EqMidiPart part, int32_t v, int32_t d,
                              bool relative) noexcept;
