// Drawing the cue sheet's cue list and target grid once against filling the
// same bitmap with one colour, both into a 32-bit bitmap on the Qt backend
// (offscreen). The sheet holds 2,000 cues in time mode, each with an
// operation on one of 16 targets (a diagonal walk over the columns, so every
// column holds operations), and the position band lies across the list; the
// window shows the cue list beside the grid, both scrolled to the middle of
// the sheet. Each iteration opens a bitmap context and draws the window's
// panes into it; the baseline opens the same context and fills the bitmap.
// The ratio compares CPU times: drawing runs on the main thread alone.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bitmap_fill.h"
#include "bench/draw_bench.h"
#include "cuesheet/lists/cue_list.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/window/cue_target_grid.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "ui/draw/bitmap.h"
#include "ui/frames/frame.h"

namespace {

constexpr uint32_t kCues = 2000;
constexpr uint32_t kTargets = 16;
constexpr int32_t kListWidth = 320;
constexpr int32_t kColumnWidth = 110;
constexpr int32_t kHeight = 800;

class Root : public LHandler {};

struct CueGridScene {
  Root root;
  CCueSheetDoc doc{nullptr};
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CCsCueList> list;
  std::unique_ptr<CCsTgtCueList> grid;
  LHandle<LBitmap> bitmap;
};

CueGridScene* g_scene = nullptr;

void BuildScene(CueGridScene& scene) {
  AddAppResourceSources(DefaultResChain());
  CCueSheetDoc& doc = scene.doc;
  for (uint32_t i = 0; i < kCues; ++i) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, static_cast<int32_t>(i) * 1000);
    LRecRef(cue.get()).SetString(nullptr, kCueName, LStr("Cue " + std::to_string(i + 1)));
    LRec* record = doc.CueAt(doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false));
    const std::string module = "M" + std::to_string(i % kTargets);
    doc.InsertOperation(nullptr, record, 0, CCueSheetDoc::NewOperation("Monitor", module, 0, "scene " + std::to_string(i)));
  }
  doc.SetParam(nullptr, kCsTimeMode, 1);
  doc.SetParam(nullptr, kCsPosition, static_cast<int32_t>(kCues / 2 + 3));

  const int32_t width = kListWidth + static_cast<int32_t>(kTargets) * kColumnWidth;
  scene.window = std::make_unique<LFrame>(&scene.root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  scene.window->SetWindowContentRect({0, 0, width, kHeight});
  scene.list = std::make_unique<CCsCueList>(scene.window.get(), scene.window.get(), doc, nullptr);
  scene.list->SetFrame({0, 0, kListWidth, kHeight});
  scene.grid = std::make_unique<CCsTgtCueList>(scene.window.get(), scene.window.get(), doc);
  scene.grid->SetFrame({kListWidth, 0, width, kHeight});
  scene.grid->SetCellExtent(kColumnWidth, scene.list->CellHeight());
  scene.list->ScrollTo(0, static_cast<int32_t>(kCues / 2));
  scene.grid->ScrollTo(0, static_cast<int32_t>(kCues / 2));
  LBitmap::CreateOpaque(scene.bitmap, width, kHeight);
}

void BM_CueGridDraw(benchmark::State& state) {
  if (!LBitmap::IsValid(g_scene->bitmap) || g_scene->doc.TargetCount() != kTargets) {
    state.SkipWithError("the scene was not built");
    return;
  }
  for (auto _ : state) {
    LBitmapContext context(g_scene->bitmap);
    g_scene->window->Draw(context);
  }
  state.counters["cues"] = kCues;
  state.counters["targets"] = kTargets;
}
BENCHMARK(BM_CueGridDraw);

void BM_BitmapFill(benchmark::State& state) { bench::FillBitmap(state, g_scene->bitmap); }
BENCHMARK(BM_BitmapFill);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunDrawBench(
      argc, argv, {"BM_CueGridDraw", "cue list and target grid drawn once / bitmap filled once (CPU)", false},
      g_scene, [](CueGridScene& scene) {
        BuildScene(scene);
        return true;
      });
}
