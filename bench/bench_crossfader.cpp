// One 23 ms tick of the crossfader with its own times on all 512 channels,
// against writing the same 512 factor pairs in a plain loop, in the same run.
#include <array>
#include <cstdint>

#include "bench/ratio.h"
#include "console/mix/cross_fader.h"
#include "console/scenes/scene_set.h"
#include "foundation/records/rec.h"

namespace {

// A host whose clock moves only when the bench says so.
class BenchHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
  uint32_t Now() const override { return now; }
  uint32_t now = 1000;
};

void BM_CrossfaderTick(benchmark::State& state) {
  BenchHost host;
  CPlomCrossFader fader(nullptr, &host);
  CSceneSet set;
  set.AppendNew(nullptr);
  CSceneHandle scene(set.Scene(0));
  for (int32_t c = 0; c < 512; ++c) {
    LRecRef times(scene.GetOrAddChanTiming(nullptr, c));
    // Long enough that the fade never ends while measured, one tick a millisecond.
    times.SetFloat(nullptr, kSctUpFade, 1.0e5f + static_cast<float>(c));
    times.SetFloat(nullptr, kSctDownFade, 0.9e5f + static_cast<float>(c));
  }
  fader.SetUpFade(1.0e5f);
  fader.SetDownFade(1.0e5f);
  fader.SetWaitTime(0.0f);
  fader.LoadChannelTimes(scene.Record(), false);
  fader.Start(0.0f);
  LHostLock lock(host);
  for (auto _ : state) {
    ++host.now;
    fader.Tick();
    benchmark::DoNotOptimize(fader.Factors().data());
  }
}

void BM_PlainFactors(benchmark::State& state) {
  std::array<SFadeFactors, 512> factors{};
  float up = 0.0f;
  float down = 0.0f;
  for (auto _ : state) {
    up += 1e-6f;
    down += 2e-6f;
    benchmark::DoNotOptimize(up);
    for (SFadeFactors& pair : factors) pair = {up, down};
    benchmark::DoNotOptimize(factors.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_CrossfaderTick);
BENCHMARK(BM_PlainFactors);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_CrossfaderTick", "BM_PlainFactors", "crossfader tick against plain factor writes"}});
}
