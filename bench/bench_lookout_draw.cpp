// Drawing 512 Lookout cells in meter mode (the whole window sized so that
// every channel's cell shows) against filling the same bitmap with one
// colour, both into a 32-bit bitmap on the Qt backend (offscreen).
// The window is fed one frame of 512 slots at varied levels through its
// driver on an injected clock until its redraw timer has taken them; then
// each iteration opens a bitmap context and draws the window into it.
// The ratio compares CPU times: drawing runs on the main thread alone.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bitmap_fill.h"
#include "bench/draw_bench.h"
#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/pass_drivers.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "levels/lookout/lookout_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"
#include "ui/draw/bitmap.h"

namespace {

constexpr int32_t kColumns = 32;  // 32 x 16 cells: all 512 channels at once

struct LookoutScene {
  engine_test::ManualHost host;
  CMonDriver driver{nullptr, &host};
  CDmxOutPort port;
  std::unique_ptr<CLookoutWin> window;
  LHandle<LBitmap> bitmap;
  bool fed = false;  // every cell shows and the levels reached the drawing
};

LookoutScene* g_scene = nullptr;

void BuildScene(LookoutScene& scene) {
  AddAppResourceSources(DefaultResChain());
  scene.window = std::make_unique<CLookoutWin>(nullptr, nullptr, &scene.host, &scene.driver);
  CLookoutList& list = scene.window->List();
  // Wide and high enough for 32 columns of 16 rows, with room for the bar
  // and the status line.
  const int32_t width = kColumns * list.CellWidth() + 40;
  const int32_t height = (CLookoutList::kChannels / kColumns) * list.CellHeight() + 60;
  const CLRect content = scene.window->WindowContentRect();
  scene.window->SetWindowContentRect({content.left, content.top, content.left + width, content.top + height});
  scene.window->Relayout();
  const CLRect frame = scene.window->Frame();
  LBitmap::CreateOpaque(scene.bitmap, frame.right - frame.left, frame.bottom - frame.top);
  if (!LBitmap::IsValid(scene.bitmap) || !scene.port.Connect(scene.driver.GetInPort())) return;
  const std::vector<uint8_t> before = bench::DrawnPixels(*scene.window, scene.bitmap);

  CDmxFrame dmx;
  dmx.Init();
  dmx.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t slot = 1; slot < CDmxFrame::kMaxLength; ++slot) dmx[slot] = static_cast<uint8_t>(slot * 37 % 256);
  scene.host.Lock();
  scene.port.Send(dmx);
  scene.host.Unlock();
  scene.host.DeliverEvents();
  for (uint32_t ms = 0; ms < 2 * CLookoutWin::kRedrawPeriodMs; ++ms) {
    scene.host.Advance(1);
    timer_support::RunDueTimers();
  }
  scene.fed = list.Columns() >= kColumns && list.VisibleRows() * list.Columns() >= CLookoutList::kChannels &&
              bench::DrawnPixels(*scene.window, scene.bitmap) != before;
}

void BM_LookoutDraw(benchmark::State& state) {
  if (!g_scene->fed) {
    state.SkipWithError("the 512 cells never showed the fed levels");
    return;
  }
  for (auto _ : state) {
    LBitmapContext context(g_scene->bitmap);
    g_scene->window->Draw(context);
  }
  state.counters["pixels"] = g_scene->bitmap->Width() * g_scene->bitmap->Height();
}
BENCHMARK(BM_LookoutDraw);

void BM_BitmapFill(benchmark::State& state) { bench::FillBitmap(state, g_scene->bitmap); }
BENCHMARK(BM_BitmapFill);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunDrawBench(argc, argv,
                             {"BM_LookoutDraw", "512 Lookout cells drawn once / bitmap filled once (CPU)", false},
                             g_scene, [](LookoutScene& scene) {
                               BuildScene(scene);
                               return true;
                             });
}
