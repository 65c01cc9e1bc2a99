// The ".dmxlinestate" drag and clipboard item: scene-list rows as a parameter
// list ('YUND'/'PRMS') in record-chunk form. Keys: "pointed", the row the
// pointer was on (a decimal integer), and "lines", a nested list holding one
// nested list per row, keyed by the row's decimal number, whose "stat" is
// the row's level frame (start code, then slot levels, at most 513 bytes) in
// hexadecimal, two digits a byte.
// The item comes from another window or another process: the reader takes
// only the pointed row and refuses the whole item when it is not a
// parameter list, the row is missing, or its "stat" is empty, of odd
// length, not hexadecimal, longer than 513 bytes, or starts with a
// non-zero start code.
// Main thread only, like the records it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ui/dnd/drop.h"

inline constexpr uint32_t kLineStateMaxBytes = 513;  // a start code and 512 levels

// "org.quorvane.dmxlinestate".
const LScrapFlavor& DmxLineStateFlavor();
// 'FDST': one scene record in record-chunk form.
const LScrapFlavor& SceneDragFlavor();

struct SDmxLineRow {
  int32_t row = 0;
  std::vector<uint8_t> frame;  // start code first
};

// The item's bytes for `rows` (each frame cut to 513 bytes).
std::vector<uint8_t> WriteDmxLineState(int32_t pointed, std::span<const SDmxLineRow> rows);
// The pointed row's frame, or nothing (see the header comment).
std::optional<std::vector<uint8_t>> ReadDmxLineState(std::span<const uint8_t> bytes);
