// One firing pass of the cue sheet player (position for the transport time
// plus the fire loop) over a sheet of 5,000 cues, beside a plain binary
// search over 5,000 integers in the same run. An idle pass (nothing due)
// should cost a few binary searches; a pass that fires one cue adds the
// module look-up of its operation (the module is absent, so nothing runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/ratio.h"
#include "cuesheet/playback/cue_sheet_player.h"
#include "engine/modules/module_mgr.h"
#include "tests/support/manual_host.h"

namespace {

constexpr int32_t kCues = 5000;

CCueVectorList MakeSheet() {
  CCueVectorList list;
  for (int32_t cue = 0; cue < kCues; ++cue) list.cues.push_back({cue, {}, {}, {}, {{"Console", "Stage", 0, "GO"}}});
  return list;
}

void BinarySearch(benchmark::State& state) {
  std::vector<int32_t> times(kCues);
  for (int32_t i = 0; i < kCues; ++i) times[static_cast<size_t>(i)] = i * 7;
  int32_t key = 0;
  for (auto _ : state) {
    key = (key + 7919) % (kCues * 7);
    benchmark::DoNotOptimize(std::lower_bound(times.begin(), times.end(), key));
  }
}
BENCHMARK(BinarySearch);

void IdlePass(benchmark::State& state) {
  engine_test::ManualHost host;
  CModuleMgr modules(nullptr, &host);
  const CCueVectorList list = MakeSheet();
  CCueSheetPlayer player(nullptr, &host, nullptr, &list, &modules);
  player.Transport().Locate(kCues / 2);  // stopped: every pass sees the same time
  for (auto _ : state) {
    player.FirePass();
    benchmark::DoNotOptimize(player.Position());
  }
}
BENCHMARK(IdlePass);

void PassFiringOneCue(benchmark::State& state) {
  engine_test::ManualHost host;
  CModuleMgr modules(nullptr, &host);
  const CCueVectorList list = MakeSheet();
  CCueSheetPlayer player(nullptr, &host, nullptr, &list, &modules);
  player.Transport().Start();
  for (auto _ : state) {
    host.Stall(1);  // cues lie 1 ms apart: one is due
    player.FirePass();
    if (player.Position() >= static_cast<uint32_t>(kCues)) {
      state.PauseTiming();
      player.Transport().Locate(0);
      player.Transport().Start();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(PassFiringOneCue);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {
                                  {"IdlePass", "BinarySearch", "idle cue pass / binary search"},
                                  {"PassFiringOneCue", "BinarySearch", "cue pass firing one cue / binary search"},
                              });
}
