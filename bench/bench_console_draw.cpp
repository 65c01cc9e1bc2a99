// Drawing the whole Console window once against filling the same bitmap with
// one colour, both into a 32-bit bitmap on the Qt backend (offscreen).
// The Console shows all 512 channels with sliders, values and level meters
// (single view, its cells wrapped into 16 rows of 32 in a window sized to
// hold them), every fader at a different level, the levels sent out by its
// driver and taken by the meters on an injected clock; each iteration opens
// a bitmap context and draws the window's panes into it. The baseline opens the same context and
// fills the bitmap with one colour. The ratio compares CPU times: drawing
// runs on the main thread alone. After the ratio the bench prints the share
// of a core that 44 whole draws a second would take (the driver's turn rate;
// meter updates redraw only the cells whose level changed, so this is the
// ceiling).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bench/bitmap_fill.h"
#include "bench/draw_bench.h"
#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "engine/dmx/dmx_frame.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"
#include "ui/draw/bitmap.h"

namespace {

constexpr int32_t kColumns = 32;  // 32 x 16 cells: all 512 channels
constexpr int32_t kRows = 16;

struct ConsoleScene {
  engine_test::ManualHost host;
  CCslDriver driver{nullptr, &host};
  std::unique_ptr<CConsoleWin> window;
  LHandle<LBitmap> bitmap;
  uint32_t cells = 0;  // the cells in sight
};

ConsoleScene* g_scene = nullptr;

void BuildScene(ConsoleScene& scene) {
  AddAppResourceSources(DefaultResChain());
  RegisterConsoleModules();
  scene.window = std::make_unique<CConsoleWin>(nullptr, nullptr, &scene.host, &scene.driver);
  CCslState& state = scene.window->State();
  LRecRef(state.Root()).SetU8(nullptr, kCslShowMeters, 1);
  LRecRef(state.Root()).SetU8(nullptr, kCslSingleView, 1);
  for (uint32_t c = 0; c < kConsoleChannels; ++c) state.SetGroupLevel(nullptr, 0, c, static_cast<uint8_t>(c * 37 % 256));
  CPlomConsoleList& list = scene.window->ChannelList();
  const CLRect area = scene.window->ChannelArea().Frame();
  const CLRect content = scene.window->WindowContentRect();
  const int32_t chrome_width = static_cast<int32_t>(content.Width() - list.Frame().Width());
  const int32_t chrome_height = static_cast<int32_t>(content.Height() - area.Height());
  scene.window->SetWindowContentRect({0, 0, chrome_width + kColumns * list.CellWidth() + 8,
                                      chrome_height + kRows * list.CellHeight() + 24});
  for (uint32_t ms = 0; ms < 4 * 23; ++ms) {  // the driver's turns send the levels out; the meters take them
    scene.host.Advance(1);
    scene.host.DeliverEvents();
    timer_support::RunDueTimers();
  }
  scene.cells = static_cast<uint32_t>(std::min(list.VisibleColumns() * list.VisibleRows(), 512));
  const CLRect frame = scene.window->Frame();
  LBitmap::CreateOpaque(scene.bitmap, frame.right - frame.left, frame.bottom - frame.top);
}

void BM_ConsoleDraw(benchmark::State& state) {
  if (!LBitmap::IsValid(g_scene->bitmap)) {
    state.SkipWithError("no bitmap");
    return;
  }
  for (auto _ : state) {
    LBitmapContext context(g_scene->bitmap);
    g_scene->window->Draw(context);
  }
  state.counters["pixels"] = g_scene->bitmap->Width() * g_scene->bitmap->Height();
  state.counters["cells"] = g_scene->cells;
}
BENCHMARK(BM_ConsoleDraw);

void BM_BitmapFill(benchmark::State& state) { bench::FillBitmap(state, g_scene->bitmap); }
BENCHMARK(BM_BitmapFill);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunDrawBench(argc, argv, {"BM_ConsoleDraw", "Console drawn once / bitmap filled once (CPU)", true},
                             g_scene, [](ConsoleScene& scene) {
                               BuildScene(scene);
                               return true;
                             });
}
