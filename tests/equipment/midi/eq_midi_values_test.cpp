// What a controller move does to a control's value: the absolute formulas
// for 8-bit, 16-bit and coarse/fine pairs, and the relative scaling with
// its rule for keeping the fader's reference.
#include "equipment/midi/eq_midi_values.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace eq_midi_values_test {
namespace {

// Drives EqMidiMoveControl through a table, one row per rule, with no window or MIDI system
// involved. A row gives the control's present value, its width and the part moved, then the new
// controller value and the one delivered before it, where -1 stands for none. The expected result
// pairs the new control value with whether the fader's reference is kept.
struct Case {
  const char* what;
  uint32_t current;
  bool wide;
  EqMidiPart part;
  int32_t v;
  int32_t d;
  bool relative;
  SEqMidiMove expected;
};

// Moving down scales the value towards 0, moving up scales the distance left to the top. From 100
// with the fader going 64 to 32: (3200 + 32) / 64 = 50. Going 64 to 97: (155 x 30 + 31) / 63 = 74,
// and 255 - 74 = 181. The reference is kept when rounding swallows the move, so small steps can
// add up: value 1 with 100 to 99 gives (99 + 50) / 100 = 1. At either limit, moving further
// outwards, it is not kept.
TEST(EqMidiValues, ControllerMovesFollowTheFormulas) {
  using P = EqMidiPart;
  // Worked by hand from the formulas in the header (integer division).
  const Case cases[] = {
      {"8-bit top", 17, false, P::kWhole, 127, 3, false, {255, false}},
      {"8-bit middle: (64 x 255 + 63) / 127", 17, false, P::kWhole, 64, 3, false, {129, false}},
      {"8-bit bottom", 17, false, P::kWhole, 0, 3, false, {0, false}},
      {"16-bit alone: (64 x 65535 + 63) / 127", 0, true, P::kWhole, 64, 3, false, {33026, false}},
      {"16-bit alone, top", 0, true, P::kWhole, 127, 3, false, {65535, false}},
      {"coarse: top 7 bits, low 9 kept", 0x1234, true, P::kCoarse, 100, 3, false, {(100u << 9) | 0x34u, false}},
      {"fine: (127 x 4) | (127 >> 5)", 0xFE00, true, P::kFine, 127, 3, false, {0xFFFF, false}},
      {"fine: (1 x 4) | 0, top kept", 0xAB00 | 0x1FF, true, P::kFine, 1, 3, false, {0xAA00 | 4u, false}},
      {"a coarse part of an 8-bit control is the whole", 0, false, P::kCoarse, 127, 3, false, {255, false}},
      {"relative without a delivered value is absolute", 100, false, P::kWhole, 64, -1, true, {129, false}},
      {"relative down: (100 x 32 + 32) / 64", 100, false, P::kWhole, 32, 64, true, {50, false}},
      {"relative down rounds: (100 x 33 + 32) / 64", 100, false, P::kWhole, 33, 64, true, {52, false}},
      {"relative up rounds: 255 - (155 x 30 + 31) / 63", 100, false, P::kWhole, 97, 64, true, {181, false}},
      {"relative up: 255 - (155 x 31 + 31) / 63", 100, false, P::kWhole, 96, 64, true, {179, false}},
      {"relative to the fader's top reaches the top", 100, false, P::kWhole, 127, 64, true, {255, false}},
      {"relative to the fader's bottom reaches 0", 40000, true, P::kWhole, 0, 90, true, {0, false}},
      {"from 127 nothing moves: reference kept", 100, false, P::kWhole, 127, 127, true, {100, true}},
      {"a small move that changes nothing keeps the reference", 1, false, P::kWhole, 99, 100, true, {1, true}},
      {"at the bottom moving down: the new value is taken", 0, false, P::kWhole, 99, 100, true, {0, false}},
      {"at the top moving up: the new value is taken", 255, false, P::kWhole, 101, 100, true, {255, false}},
      {"relative coarse: (64 x 32 + 32) / 64 = 32", (64u << 9) | 7u, true, P::kCoarse, 32, 64, true,
       {(32u << 9) | 7u, false}},
      {"relative fine: 511 - (255 x 31 + 31) / 63", (5u << 9) | 256u, true, P::kFine, 96, 64, true,
       {(5u << 9) | 386u, false}},
  };
  for (const Case& c : cases) {
    const SEqMidiMove got = EqMidiMoveControl(c.current, c.wide, c.part, c.v, c.d, c.relative);
    // All rows share these two lines, so the row's text is what identifies a failure.
    EXPECT_EQ(got.value, c.expected.value) << c.what;
    EXPECT_EQ(got.keep_reference, c.expected.keep_reference) << c.what;
  }
}

}  // namespace
}  // namespace eq_midi_values_test
