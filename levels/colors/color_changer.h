// The Colors module's colour changer: a wheel of colour frames, each a name,
// a DMX value and a display colour, and the definition text that describes
// it as a colour selector for the equipment definitions.
// The text (brace-structured, written with the description dictionary
// writer): a root whose "controls" hold a separator ("type" "separator")
// and a selector ("type" "selector", "name" "Color", "channel" "1") whose
// "items" are the frames sorted by value, each with "text", "value", "min",
// "max" and "color" ("0x" and six lower-case hexadecimal digits, red first).
// The ranges: the first item's min is min(1, its value), a later one's
// min(previous max + 1, its value); an item's max is the integer mean of its
// value and the next item's, 255 for the last.
// Reading takes the items of every selector named "Color" in "controls", in
// order: the first item goes to the first frame (whose colour stays when the
// item has none), every later one to a new white frame; the value is the
// item's decimal number (its low 8 bits), the colour its hexadecimal one.
// A text that does not parse, or that holds no such item, reads nothing and
// leaves the frames as they were.
// The records ('ZOZO'): 'CLFR' {'name' text, 'valu' byte, 'rgb ' three
// bytes, white by default} and 'CLES' {'frms' list of 'CLFR'}.
// Any thread; plain values.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/rec_schema.h"
#include "foundation/text/lstr.h"

struct SColorFrame {
  std::string name;
  uint8_t value = 0;
  std::array<uint8_t, 3> rgb{255, 255, 255};

  bool operator==(const SColorFrame&) const = default;
};

// One item's range of DMX values, both ends included.
struct SColorRange {
  uint8_t min = 0;
  uint8_t max = 0;

  bool operator==(const SColorRange&) const = default;
};

inline constexpr uint32_t kColorMinFrames = 2;
inline constexpr uint32_t kColorMaxFrames = 32;

// Frame k's value when `count` frames are spread evenly from 0 to 255
// (count 2 or more).
uint8_t SpreadColorValue(uint32_t k, uint32_t count) noexcept;
// The percent a value shows, and the value a percent (0..100) stores.
uint32_t ColorPercentFromValue(uint8_t value) noexcept;
uint8_t ColorValueFromPercent(uint32_t percent) noexcept;

// The ranges of items whose values are `sorted` (ascending).
std::vector<SColorRange> ColorChangerRanges(std::span<const uint8_t> sorted);
// The definition text of the frames (sorted by value; equal values keep
// their order).
std::string WriteColorChangerText(std::span<const SColorFrame> frames);
// Reads a definition text into `frames`; false (frames unchanged) when it
// does not parse or holds no colour item.
bool ReadColorChangerText(std::string_view text, std::vector<SColorFrame>& frames);
// Writes the text through a temporary file that replaces `location` only
// once it is whole on disk: 0 on success, else the save's error, the old
// file left as it was.
uint32_t SaveColorChangerFile(const LStr& location, std::span<const SColorFrame> frames);

const LRecSchema& ColorFrameSchema();
const LRecSchema& ColorChangerSchema();
