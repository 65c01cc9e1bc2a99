// Drawing a whole Equipment window once against filling the same bitmap with
// one colour, both into a 32-bit bitmap on the Qt backend (offscreen).
// The window holds 24 instruments of the sample 16-bit moving head (384
// channels), every control at a different level, in scene mode with a
// scene of four steps per instrument and control playing on an injected
// clock, so the strips, the scene list and whatever the scene frame shows
// (step grid, LFO row) are all drawn; each iteration opens a bitmap context
// and draws the window's panes into it. The baseline opens the same context
// and fills the bitmap with one colour. The ratio compares CPU times:
// drawing runs on the main thread alone. After the ratio the bench prints
// the share of a core that 44 whole draws a second would take (the
// driver's turn rate; a playing scene redraws only the cells that change,
// so this is the ceiling).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "bench/bitmap_fill.h"
#include "bench/draw_bench.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/module_registry.h"
#include "equipment/window/equipment_win.h"
#include "foundation/files/location.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"
#include "ui/draw/bitmap.h"

namespace {

constexpr char kFixture[] = "sample-moving-head.qvdef";
constexpr uint16_t kInstruments = 24;
constexpr uint16_t kFootprint = 16;
constexpr size_t kStepsPerTrack = 4;

class Root : public LHandler {};

struct EquipmentScene {
  engine_test::ManualHost host;
  Root root;
  std::unique_ptr<CEqDriver> driver;
  std::unique_ptr<CEquipmentWin> window;
  LHandle<LBitmap> bitmap;
};

EquipmentScene* g_scene = nullptr;

bool ReadDefinition(LNodeTree& definition) {
  const std::optional<std::string> path = LocationToPath(CEquipmentWin::FindDefinition(kFixture));
  if (!path) return false;
  std::ifstream in(*path);
  std::stringstream text;
  text << in.rdbuf();
  return ParseDefinitionText(text.str(), definition);
}

bool BuildScene(EquipmentScene& scene) {
  AddAppResourceSources(DefaultResChain());
  RegisterEquipmentModules();
  LNodeTree definition;
  if (!ReadDefinition(definition)) {
    std::fprintf(stderr, "bench_equipment_draw: %s cannot be read\n", kFixture);
    return false;
  }
  scene.driver = std::make_unique<CEqDriver>(nullptr, &scene.host);
  scene.window = std::make_unique<CEquipmentWin>(&scene.root, nullptr, scene.host, *scene.driver, definition, kFixture);
  scene.window->SetModuleName("Equipment #1", "Equipment", kFixture, 0);
  CEqScnSet& set = scene.window->Scenes();
  for (uint16_t u = 1; u < kInstruments; ++u) set.AddInstrument(nullptr, -1, static_cast<uint16_t>(1 + u * kFootprint));
  const size_t controls = scene.window->Profile().ControlCount();
  for (size_t u = 0; u < kInstruments; ++u) {
    for (size_t k = 0; k < controls; ++k) scene.window->SetControlValue(u, k, static_cast<uint32_t>((u * 37 + k * 11) % 256));
  }
  for (const char* name : {"Opening look", "Ballad", "Finale"}) {
    const int32_t at = set.InsertScene(nullptr, set.SceneCount(), set.NewScene());
    set.SetSceneName(nullptr, static_cast<size_t>(at), name);
  }
  for (size_t u = 0; u < kInstruments; ++u) {
    for (size_t k = 0; k < set.ControlCount(); ++k) {
      for (size_t i = 0; i < kStepsPerTrack; ++i) {
        const auto level = static_cast<uint16_t>((u * 4099 + k * 257 + i * 8191) % 65536);
        set.SetStep(nullptr, 1, u, k, 999, {level, static_cast<uint16_t>(5 * (i + 1)), 10});
      }
    }
  }
  scene.window->SetSceneMode(true);
  scene.window->SetWindowContentRect({0, 0, 1600, 900});
  scene.window->RunOp("Ballad");
  for (uint32_t ms = 0; ms < 1000; ms += 23) {  // the scene runs a second: markers and levels move
    scene.host.Advance(23);
    scene.host.DeliverEvents();
    timer_support::RunDueTimers();
  }
  const CLRect frame = scene.window->Frame();
  LBitmap::CreateOpaque(scene.bitmap, frame.right - frame.left, frame.bottom - frame.top);
  return true;
}

void BM_EquipmentDraw(benchmark::State& state) {
  if (!LBitmap::IsValid(g_scene->bitmap)) {
    state.SkipWithError("no bitmap");
    return;
  }
  for (auto _ : state) {
    LBitmapContext context(g_scene->bitmap);
    g_scene->window->Draw(context);
  }
  state.counters["pixels"] = g_scene->bitmap->Width() * g_scene->bitmap->Height();
  state.counters["instruments"] = static_cast<double>(g_scene->window->Scenes().InstrumentCount());
}
BENCHMARK(BM_EquipmentDraw);

void BM_BitmapFill(benchmark::State& state) { bench::FillBitmap(state, g_scene->bitmap); }
BENCHMARK(BM_BitmapFill);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunDrawBench(argc, argv,
                             {"BM_EquipmentDraw", "Equipment window drawn once / bitmap filled once (CPU)", true},
                             g_scene, [](EquipmentScene& scene) { return BuildScene(scene); });
}
