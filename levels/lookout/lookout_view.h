// What the Lookout shows of each channel, apart from its panes: the value
// text by radix, the list's grid for a width, the size menu a font size
// checks, and the Lookout's own patch applied to an arriving frame.
// Value text: decimal; percent = (value x 25700 + 32768) / 65536; hex in
// lower case with at least two digits, except 0 shown as "0".
// List grid: columns = list width / cell width (at least 1), rows =
// (columns + 511) / columns, so that every one of the 512 channels has a cell.
// Patch: with the patch active, slot i + 1 of the shown frame is the arriving
// slot (input slot of channel i) + 1 when that lies within the arriving
// frame, else 0; the shown frame always has 512 slots.
// The text and grid functions are pure (any thread). CLookoutPatch is set on
// the main thread and applied on the worker; its own lock keeps the two apart.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "engine/dmx/dmx_frame.h"

enum class LookoutRadix : uint32_t { kDecimal = 0, kPercent = 1, kHex = 2 };

std::string LookoutValueText(uint8_t value, LookoutRadix radix);

struct SLookoutGrid {
  int32_t cols = 1;
  int32_t rows = 512;
  bool operator==(const SLookoutGrid&) const = default;
};
SLookoutGrid LookoutListGrid(int32_t list_width, int32_t cell_width) noexcept;

// The font sizes of the four size commands and which one a size checks:
// up to 109 small (0), 110..139 medium (1), 140..169 large (2), from 170 huge (3).
inline constexpr std::array<uint32_t, 4> kLookoutFontSizes{100, 125, 150, 200};
int32_t LookoutSizeIndex(uint32_t font_size) noexcept;

class CLookoutPatch {
 public:
  static constexpr int32_t kChannels = 512;

  // Main thread: the table (input slot of each channel, 0-based) and whether
  // the patch is active.
  void Set(std::span<const int32_t, kChannels> table, bool active) noexcept;
  bool IsActive() const noexcept;
  // Worker: when active, fills `shown` from `in` through the table (start
  // code kept) and returns true; false leaves `shown` alone (show `in`).
  bool Apply(const CDmxFrame& in, CDmxFrame& shown) const noexcept;

 private:
  mutable std::mutex m_lock;
  std::array<int32_t, kChannels> m_table{};
  bool m_active = false;
};
