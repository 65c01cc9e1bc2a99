// One turn of the console's output computation (512 channels: a timed fade
// with its own times on every channel, Mix, Att and Add spread over the
// channels, the master scaling the console levels, the scene mix on with
// every scene's input slot up) for 0, 16, 128 and 512 cached scenes, against
// the plain work an HTP merge of the same levels costs, measured in the same
// run: for 0 scenes a copy of the 512 bank bytes into the frame, otherwise
// the byte-wise maximum of the cached 512-byte blocks.
// Goals: at most 4x for 16 scenes, 3x for 128 and 512; the 128-scene turn
// under 2 % of a 23 ms turn on one core. 0 scenes is reported without a goal.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "console/mix/console_output.h"
#include "console/mix/cross_fader.h"
#include "console/mix/scene_level_cache.h"
#include "console/mix/xfade_banks.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "engine/dmx/dmx_frame.h"
#include "foundation/records/rec.h"

namespace {

constexpr double kTurnNs = 23e6;
const int kSceneCounts[] = {0, 16, 128, 512};

// A host whose clock moves only when the bench says so.
class BenchHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
  uint32_t Now() const override { return now; }
  uint32_t now = 1000;
};

struct Console {
  explicit Console(uint32_t scenes)
      : banks(&host, &state), cache(&host, &set), output(nullptr, &host, state, banks, fader, cache, nullptr),
        fader(&output, &host) {
    uint8_t frame[kSceneTurnSize] = {};
    for (uint32_t n = 0; n < std::max(scenes, 1u); ++n) {
      for (uint32_t k = 1; k < kSceneTurnSize; ++k) frame[k] = static_cast<uint8_t>(k * 7 + n * 13);
      set.SetLevels(nullptr, static_cast<uint32_t>(set.AppendNew(nullptr)), frame, kSceneTurnSize);
    }
    CSceneHandle first(set.Scene(0));
    for (int32_t c = 0; c < 512; ++c) {
      LRecRef times(first.GetOrAddChanTiming(nullptr, c));
      times.SetFloat(nullptr, kSctUpFade, 2.0f + static_cast<float>(c % 7) * 0.1f);
      times.SetFloat(nullptr, kSctDownFade, 1.5f + static_cast<float>(c % 5) * 0.1f);
    }
    fader.SetWaitTime(0.0f);
    fader.LoadChannelTimes(first.Record(), false);
    if (scenes == 0) set.RemoveAll();
    const uint8_t modes[] = {0, 2, 4};
    for (uint32_t c = 0; c < 512; ++c) state.SetChannelMode(nullptr, c, modes[c % 3]);
    LRecRef(state.Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    output.SetSceneMix(true);
    output.SetMasterType(MasterType::kLevels);
    output.SetMaster(230);
    output.SetXfadePositions(0, 0, false);
    target.SetLength(513);
    for (uint32_t k = 1; k <= 512; ++k) target[k] = static_cast<uint8_t>(255 - k % 200);
    output.StartCrossfade(0, &target);  // towards a scene of rising levels
    host.now += 700;                    // part-way: every factor between 0 and 1
    LHostLock lock(host);
    fader.Tick();
    input.SetLength(513);
    for (uint32_t k = 1; k <= 512; ++k) input[k] = static_cast<uint8_t>(1 + k % 250);  // all up
  }

  BenchHost host;
  CCslState state;
  CSceneSet set;
  CCslXfadeBanks banks;
  CCslSceneLevelCache cache;
  CCslOutput output;
  CPlomCrossFader fader;
  CDmxFrame target;
  CDmxFrame input;
};

void BM_ConsoleMix(benchmark::State& state) {
  Console console(static_cast<uint32_t>(state.range(0)));
  CDmxFrame frame;
  LHostLock lock(console.host);
  for (auto _ : state) {
    frame.Assign(console.input);
    console.output.ComputeOutput(frame);
    benchmark::DoNotOptimize(frame.Data().data());
    benchmark::ClobberMemory();
  }
}

void BM_PlainMerge(benchmark::State& state) {
  Console console(static_cast<uint32_t>(state.range(0)));
  CDmxFrame frame;
  const uint32_t count = console.cache.Count();
  const uint8_t* bank = console.banks.BankLevels(0).data();
  for (auto _ : state) {
    frame.Assign(console.input);
    uint8_t* out = frame.Data().data() + 1;
    if (count == 0) {
      std::memcpy(out, bank, 512);
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* block = console.cache.Levels(i).data();
        for (uint32_t c = 0; c < 512; ++c) out[c] = std::max(out[c], block[c]);
      }
    }
    benchmark::DoNotOptimize(frame.Data().data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_ConsoleMix)->Arg(0)->Arg(16)->Arg(128)->Arg(512);
BENCHMARK(BM_PlainMerge)->Arg(0)->Arg(16)->Arg(128)->Arg(512);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (same run):\n");
  for (int n : kSceneCounts) {
    const std::string measured = "BM_ConsoleMix/" + std::to_string(n);
    const std::string baseline = "BM_PlainMerge/" + std::to_string(n);
    const double measured_ns = reporter.Time(measured);
    const double baseline_ns = reporter.Time(baseline);
    if (measured_ns <= 0 || baseline_ns <= 0) continue;
    const char* goal = n == 0 ? "no goal" : n == 16 ? "goal <= 4" : "goal <= 3";
    std::printf("  console output, %3d scenes, against the plain %-4s %8.3f  (%s)  turn share %6.3f %%%s\n", n,
                n == 0 ? "copy" : "max", measured_ns / baseline_ns, goal, 100.0 * measured_ns / kTurnNs,
                n == 128 ? " (goal < 2 %)" : "");
  }
  benchmark::Shutdown();
  return 0;
}
