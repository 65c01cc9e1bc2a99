// The Monitor's grid sizing rule: from the aspect of a proposed window size,
// measured in group cells, how many columns and rows of the eight channel
// groups fit best.
//   a = cell height x (width / height) / cell width.
//   a < 1: cols = round(sqrt(8a)).
//   a >= 1: r = ceil(sqrt(8 / a)) within 1..8, c = round(r x a);
//           cols = c when a >= 2, else min(c, 3).
//   cols within 1..8, rows = (cols + 7) / cols. Rounding is half away from 0.
// Pure functions; any thread.
#pragma once

#include <cstdint>

struct SMonitorGrid {
  int32_t cols = 4;
  int32_t rows = 2;
  bool operator==(const SMonitorGrid&) const = default;
};

// aspect as above; not finite or not positive gives one column.
SMonitorGrid MonitorGridFor(double aspect) noexcept;

// The grid for a proposed content size (width, height; each below 2 taken as
// 1) and the group cell's preferred size (each below 1 taken as 1).
SMonitorGrid MonitorGridForSize(int32_t width, int32_t height, int32_t cell_width, int32_t cell_height) noexcept;
