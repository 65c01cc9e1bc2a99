// Drawing the whole Monitor window once against filling the same bitmap with
// one colour, both into a 32-bit bitmap on the Qt backend (offscreen).
// The window is fed one frame of 512 slots at varied levels through its
// driver, as the worker would, on an injected clock, until its redraw timer
// has taken the levels; then each iteration opens a bitmap context and draws
// the window's panes (bars, group labels, status line) into it. The
// baseline opens the same context and fills the bitmap with one colour.
// The ratio compares CPU times: drawing runs on the main thread alone, and
// its share of a core is what the goal is about.
// Goal, not a test: keeping up with 44 frames a second while using less than
// a tenth of a core on an idle machine.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bitmap_fill.h"
#include "bench/draw_bench.h"
#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/pass_drivers.h"
#include "foundation/graphics/color_cache.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "levels/monitor/monitor_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"
#include "ui/draw/bitmap.h"

namespace {

// The window and the bitmap it draws into, built once for every benchmark.
struct MonitorScene {
  engine_test::ManualHost host;
  CMonDriver driver{nullptr, &host};
  CDmxOutPort port;
  std::unique_ptr<CMonitorWin> window;
  LHandle<LBitmap> bitmap;
  bool fed = false;  // the levels reached the drawing
};

MonitorScene* g_scene = nullptr;

void BuildScene(MonitorScene& scene) {
  AddAppResourceSources(DefaultResChain());
  scene.window = std::make_unique<CMonitorWin>(nullptr, nullptr, &scene.host, &scene.driver);
  const CLRect frame = scene.window->Frame();
  LBitmap::CreateOpaque(scene.bitmap, frame.right - frame.left, frame.bottom - frame.top);
  if (!LBitmap::IsValid(scene.bitmap) || !scene.port.Connect(scene.driver.GetInPort())) return;
  const std::vector<uint8_t> before = bench::DrawnPixels(*scene.window, scene.bitmap);

  // Every slot lit, levels spread over the whole range.
  CDmxFrame dmx;
  dmx.Init();
  dmx.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t slot = 1; slot < CDmxFrame::kMaxLength; ++slot) dmx[slot] = static_cast<uint8_t>(slot * 37 % 256);
  scene.host.Lock();
  scene.port.Send(dmx);
  scene.host.Unlock();
  scene.host.DeliverEvents();
  for (uint32_t ms = 0; ms < 2 * CMonitorWin::kRedrawPeriodMs; ++ms) {
    scene.host.Advance(1);
    timer_support::RunDueTimers();
  }
  scene.fed = bench::DrawnPixels(*scene.window, scene.bitmap) != before;
}

void BM_MonitorDraw(benchmark::State& state) {
  if (!g_scene->fed) {
    state.SkipWithError("the fed levels never reached the Monitor's drawing");
    return;
  }
  for (auto _ : state) {
    LBitmapContext context(g_scene->bitmap);
    g_scene->window->Draw(context);
  }
  state.counters["pixels"] = g_scene->bitmap->Width() * g_scene->bitmap->Height();
}
BENCHMARK(BM_MonitorDraw);

void BM_BitmapFill(benchmark::State& state) { bench::FillBitmap(state, g_scene->bitmap); }
BENCHMARK(BM_BitmapFill);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunDrawBench(argc, argv, {"BM_MonitorDraw", "Monitor drawn once / bitmap filled once (CPU)", false},
                             g_scene, [](MonitorScene& scene) {
                               BuildScene(scene);
                               return true;
                             });
}
