// Drawing the Patch bay's cable view once against filling the same bitmap
// with one colour, both into a 32-bit bitmap on the Qt backend (offscreen).
// The view is wide enough to show all 512 jack columns (3 pixels each) and
// holds 512 cables: every even channel straight, every odd one patched a
// quarter of the rows away (wrapping), so half the lines are long diagonals
// drawn over the short ones, with a hover band on one of them. Each
// iteration opens a bitmap context and draws the view into it. The ratio
// compares CPU times: drawing runs on the main thread alone.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bitmap_fill.h"
#include "bench/draw_bench.h"
#include "foundation/runtime/mouse_state.h"
#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay_views/patch_cable_view.h"
#include "ui/draw/bitmap.h"
#include "ui/frames/frame.h"

namespace {

constexpr int32_t kChannels = 512;
constexpr int32_t kPitch = 3;
constexpr int32_t kHeight = 300;

class Root : public LHandler {};

struct CableScene {
  Root root;
  CPatchSet set;
  std::unique_ptr<LFrame> frame;
  std::unique_ptr<CPlomPatchCblVw> view;
  LHandle<LBitmap> bitmap;
};

CableScene* g_scene = nullptr;

void BuildScene(CableScene& scene) {
  scene.frame = std::make_unique<LFrame>(&scene.root, nullptr);
  scene.frame->SetFrame({0, 0, kChannels * kPitch, kHeight});
  scene.view = std::make_unique<CPlomPatchCblVw>(scene.frame.get(), scene.frame.get(), scene.set);
  CPlomPatchCblVw& view = *scene.view;
  view.SetFrame({0, 0, kChannels * kPitch, kHeight});
  view.SetPitch(kPitch);
  view.SetRows(10, -10);
  for (int32_t n = 0; n < kChannels; ++n) {
    view.AddCable(n, n % 2 == 0 ? n : (n + kChannels / 4) % kChannels);
  }
  LBitmap::CreateOpaque(scene.bitmap, kChannels * kPitch, kHeight);
}

void BM_CableViewDraw(benchmark::State& state) {
  if (!LBitmap::IsValid(g_scene->bitmap)) {
    state.SkipWithError("no bitmap");
    return;
  }
  for (auto _ : state) {
    LBitmapContext context(g_scene->bitmap);
    g_scene->view->Draw(context);
  }
  state.counters["cables"] = static_cast<double>(g_scene->view->Cables().size());
}
BENCHMARK(BM_CableViewDraw);

void BM_BitmapFill(benchmark::State& state) { bench::FillBitmap(state, g_scene->bitmap); }
BENCHMARK(BM_BitmapFill);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunDrawBench(argc, argv,
                             {"BM_CableViewDraw", "Cable view with 512 cables drawn / bitmap filled (CPU)", false},
                             g_scene, [](CableScene& scene) {
                               BuildScene(scene);
                               return true;
                             });
}
