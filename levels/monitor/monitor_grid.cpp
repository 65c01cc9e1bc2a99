/*
 * Reduces a proposed size to one aspect ratio and picks the columns and rows for eight groups from
 * it.
 */
#include "levels/monitor/monitor_grid.h"

#include <algorithm>
#include <cmath>

SMonitorGrid MonitorGridFor(double aspect) noexcept {
  int32_t cols = 1;
  if (std::isfinite(aspect) && aspect > 0) {
    if (aspect < 1) {
      cols = static_cast<int32_t>(std::round(std::sqrt(8 * aspect)));
    } else {
      const double r = std::clamp(std::ceil(std::sqrt(8 / aspect)), 1.0, 8.0);
      // For 1.5, r is 3, 4.5 rounds to 5 and the limit below gives 3 columns. The cap at 16 keeps
      // huge aspects castable.
      const double c = std::round(r * std::min(aspect, 16.0));
      cols = static_cast<int32_t>(aspect >= 2 ? c : std::min(c, 3.0));
    }
  }
  cols = std::clamp(cols, 1, 8);
  return SMonitorGrid{cols, (cols + 7) / cols};
}

SMonitorGrid MonitorGridForSize(int32_t width, int32_t height, int32_t cell_width, int32_t cell_height) noexcept {
  const double w = width < 2 ? 1 : width;
  const double h = height < 2 ? 1 : height;
  const double cw = cell_width < 1 ? 1 : cell_width;
  const double ch = cell_height < 1 ? 1 : cell_height;
  return MonitorGridFor(ch * (w / h) / cw);
}
