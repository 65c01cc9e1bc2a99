// The chase sequencer's frame: Generate with 32 chases of full 512-slot steps
// all sounding (chase mix mode, every input level up, each chase half way
// through a cross-fade), against one plain 512-byte max-merge measured in
// the same run. Goal: 32 running chases cost well under a tenth of a 23 ms
// turn (2.3 ms); the figure after the ratio says how far under.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "bench/ratio.h"
#include "engine/dmx/dmx_frame.h"
#include "foundation/threads/async.h"
#include "sequencing/chaser/chase_seq.h"
#include "sequencing/chaser/chase_set.h"

namespace {

constexpr uint32_t kChases = 32;

// A host whose clock moves 23 ms a frame.
class FrameClockHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
  uint32_t Now() const override { return now; }
  uint32_t now = 0;
};

void BM_MaxMerge(benchmark::State& state) {
  std::array<uint8_t, 512> out{};
  std::array<uint8_t, 512> row{};
  for (uint32_t i = 0; i < 512; ++i) row[i] = static_cast<uint8_t>(i * 13);
  for (auto _ : state) {
    benchmark::DoNotOptimize(row.data());
    for (uint32_t i = 0; i < 512; ++i) out[i] = std::max(out[i], row[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_Generate(benchmark::State& state) {
  FrameClockHost host;
  CChaseSet set(&host);
  for (uint32_t c = 0; c < kChases; ++c) {
    set.InsertChase(c, std::make_unique<CChase>());
    set.SetFade(c, 100);  // every frame cross-fades
    set.SetRate(c, 0.5f + 0.1f * static_cast<float>(c));
    set.SetOrder(c, c % 4);
    for (uint32_t s = 0; s < 4; ++s) {
      CDmxFrame step;
      step.SetLength(CDmxFrame::kMaxLength);
      for (uint32_t slot = 1; slot <= 512; ++slot) step[slot] = static_cast<uint8_t>(slot * (s + 3) + c * 7);
      set.InsertStep(c, s, step);
    }
  }
  CPlomChaseSeq seq(nullptr, &host, set, 1u);
  seq.SelectChase(CPlomChaseSeq::kChaseMix, 0);
  CDmxFrame input;
  input.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t slot = 1; slot <= kChases; ++slot) input[slot] = static_cast<uint8_t>(255 - slot);
  CDmxFrame frame;
  for (auto _ : state) {
    host.now += 23;
    frame.Assign(input);
    LHostLock lock(host);
    seq.Generate(frame, false);
    benchmark::DoNotOptimize(frame.Data().data());
  }
}

BENCHMARK(BM_MaxMerge);
BENCHMARK(BM_Generate);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_Generate", "BM_MaxMerge", "Generate, 32 chases x 512 slots vs one 512-byte max-merge"}},
                              false, [](const bench::RatioReporter& reporter) {
                                const double ns = reporter.Time("BM_Generate");
                                std::printf("  %-60s %8.5f  (goal well under 0.1)\n",
                                            "Generate, 32 chases: share of a 23 ms turn", ns / 23e6);
                              });
}
