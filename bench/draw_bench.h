// The common main of the drawing benchmarks: the Qt backend (offscreen unless
// QT_QPA_PLATFORM says otherwise), the scene built once, the draw benchmark run
// against the bitmap fill of bitmap_fill.h with their ratio printed, and the
// scene torn down while the application still exists.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench/ratio.h"
#include "platform/qt/app_bridge.h"

namespace bench {

struct SDrawBench {
  const char* draw = "";        // the benchmark that draws the window once
  const char* label = "";       // the ratio's line
  bool share_of_core = false;   // also print the share of a core at 44 whole draws a second
};

inline int RunDrawBench(int argc, char** argv, const SDrawBench& spec, const std::function<bool()>& build,
                        const std::function<void()>& tear_down) {
  constexpr double kDrawsPerSecond = 44.0;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::qt::QtApplication application(argc, argv);
  if (!build()) {
    tear_down();
    return 1;
  }
  std::function<void(const RatioReporter&)> more;
  if (spec.share_of_core) {
    more = [&spec](const RatioReporter& reporter) {
      const double draw_ns = reporter.Time(spec.draw, true);
      if (draw_ns > 0) {
        std::printf("  %-60s %8.3f\n", "Share of a core at 44 whole draws a second",
                    draw_ns * kDrawsPerSecond / 1e9);
      }
    };
  }
  const int status = RunWithRatios(argc, argv, {{spec.draw, "BM_BitmapFill", spec.label}}, true, more);
  tear_down();
  return status;
}

}  // namespace bench
