// The Patch bay's driver on a passing frame: a 513-byte frame through a patch
// of 512 pairs (every channel moved one place up, 512 onto 1) plus 64
// one-to-many pairs (channels 1-64 also onto 449-512), against a plain
// 513-byte copy measured in the same run. The figure after the ratio counts
// heap allocations per frame while patching (goal: none).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/patch_driver.h"
#include "foundation/threads/async.h"
#include "tests/support/alloc_counting.h"

namespace {

class IdleHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
  uint32_t Now() const override { return 0; }
};

// Lends one frame to the driver; the far end completes it at once.
struct Rig {
  Rig()
      : sink(this, [](void*, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
          if (note == CDmxInPort::Note::kArrived) frame.Complete();
        }) {
    frame.Init(this, [](void*, CDmxFrame&) {});
    out.Connect(driver.GetInPort());
    driver.GetOutPort()->Connect(&sink);
    std::vector<SPatchPair> pairs;
    for (uint16_t channel = 1; channel <= 512; ++channel) {
      pairs.push_back({channel, static_cast<uint16_t>(channel % 512 + 1)});
    }
    for (uint16_t channel = 1; channel <= 64; ++channel) pairs.push_back({channel, static_cast<uint16_t>(448 + channel)});
    driver.SetPatches(pairs);
  }
  ~Rig() {
    LHostLock lock(host);
    out.Detach(driver.GetInPort());
    driver.GetOutPort()->Detach(&sink);
  }

  IdleHost host;
  CPBayDriver driver{nullptr, &host};
  CDmxOutPort out;
  CDmxInPort sink;
  CDmxFrame frame;
};

void Fill(CDmxFrame& frame, uint32_t round) {
  frame.SetLength(CDmxFrame::kMaxLength);
  frame.SetStartCode(0);
  for (uint32_t slot = 1; slot <= 512; ++slot) frame[slot] = static_cast<uint8_t>(slot * 7 + round);
}

void BM_Copy513(benchmark::State& state) {
  std::vector<uint8_t> from(513);
  std::vector<uint8_t> to(513);
  for (uint32_t i = 0; i < 513; ++i) from[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), 513);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

uint64_t g_patch_frames = 0;
uint64_t g_patch_allocations = 0;

void BM_Patch(benchmark::State& state) {
  Rig rig;
  uint32_t round = 0;
  Fill(rig.frame, round);
  const uint64_t before = g_allocations.load();
  g_counting = true;
  uint64_t frames = 0;
  for (auto _ : state) {
    rig.frame[1] = static_cast<uint8_t>(++round);
    LHostLock lock(rig.host);
    rig.out.Send(rig.frame);
    benchmark::DoNotOptimize(rig.frame.Data().data());
    ++frames;
  }
  g_counting = false;
  g_patch_allocations = g_allocations.load() - before;
  g_patch_frames = frames;
}

BENCHMARK(BM_Copy513);
BENCHMARK(BM_Patch);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_Patch", "BM_Copy513", "Patch 512 + 64 pairs on a 513-byte frame vs a 513-byte copy"}},
                              false, [](const bench::RatioReporter&) {
                                const double per_frame =
                                    g_patch_frames ? static_cast<double>(g_patch_allocations) / g_patch_frames : 0.0;
                                std::printf("  %-60s %8.3f  (goal 0)\n", "Heap allocations per patched frame", per_frame);
                              });
}
