// The common main of the drawing benchmarks: the Qt backend (offscreen unless
// QT_QPA_PLATFORM says otherwise), the scene built once, the draw benchmark run
// against the bitmap fill of bitmap_fill.h ("BM_BitmapFill") with their ratio
// printed, and the scene torn down while the application still exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bench/ratio.h"
#include "platform/qt/app_bridge.h"
#include "ui/draw/bitmap.h"

namespace bench {

struct SDrawBench {
  const char* draw = "";        // the benchmark that draws the window once
  const char* label = "";       // the ratio's line
  bool share_of_core = false;   // also print the share of a core at 44 whole draws a second
};

// Makes the scene once the application exists (a default-constructed
// `Scene`, then `build`), points `current` at it for the benchmarks, and
// destroys it, its members in the reverse order of their declaration, before
// the application goes.
template <class Scene, class Build>
int RunDrawBench(int argc, char** argv, const SDrawBench& drawing, Scene*& current, Build build) {
  constexpr double kDrawsPerSecond = 44.0;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::qt::QtApplication application(argc, argv);
  auto scene = std::make_unique<Scene>();
  current = scene.get();
  int status = 1;
  if (build(*scene)) {
    std::function<void(const RatioReporter&)> more;
    if (drawing.share_of_core) {
      more = [&drawing](const RatioReporter& reporter) {
        const double draw_ns = reporter.Time(drawing.draw, true);
        if (draw_ns > 0) {
          std::printf("  %-60s %8.3f\n", "Share of a core at 44 whole draws a second",
                      draw_ns * kDrawsPerSecond / 1e9);
        }
      };
    }
    status = RunWithRatios(argc, argv, {{drawing.draw, "BM_BitmapFill", drawing.label}}, true, more);
  }
  current = nullptr;
  scene.reset();
  return status;
}

// The pixels of `window` drawn once into `bitmap`: a benchmark compares two
// drawings to see that its levels reached the window.
template <class Window>
std::vector<uint8_t> DrawnPixels(Window& window, const LHandle<LBitmap>& bitmap) {
  {
    LBitmapContext context(bitmap);
    window.Draw(context);
  }
  const uint8_t* pixels = bitmap->Pixels();
  return std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(bitmap->BytesPerRow()) *
                                                   static_cast<size_t>(bitmap->Height()));
}

}  // namespace bench
