// The Attenuator on a passing frame: a 513-byte frame through the driver's
// master and channel gains, then the curve step over a set of four curves
// assigned across the 512 channels (the module's hook), against a plain
// 513-byte copy measured in the same run. The figure after the ratio counts
// heap allocations per frame (goal: none).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio.h"
#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/pass_drivers.h"
#include "foundation/threads/async.h"
#include "levels/attenuator/att_curves.h"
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
    for (uint32_t n = 0; n < 4; ++n) {
      auto curve = std::make_unique<CAttCurve>();
      for (uint32_t p = 1; p < 8; ++p) {
        const float x = static_cast<float>(p) / 8.0f;
        curve->AddPoint({x, x * x * static_cast<float>(n + 1) / 4.0f});
      }
      set.InsertCurve(nullptr, n, std::move(curve));
    }
    CChanGainTable gains;
    gains.master = 200;
    for (uint32_t channel = 0; channel < kAttChannels; ++channel) {
      set.SetChannelCurve(nullptr, channel, static_cast<uint16_t>(channel % 5));  // 0: no curve
      gains.gain[channel] = static_cast<uint16_t>(128 + channel % 200);
    }
    set.ApplyGainTable(nullptr, gains);
    driver.SetGainTable(set.Gains());
    driver.SetCallback(&set, [](void* context, CDmxFrame& frame) {
      static_cast<CAttCurveSet*>(context)->ApplyCurves(frame.Data().first(frame.Length()));
    });
  }
  ~Rig() {
    LHostLock lock(host);
    driver.SetCallback(nullptr, nullptr);
    out.Detach(driver.GetInPort());
    driver.GetOutPort()->Detach(&sink);
  }

  IdleHost host;
  CAttCurveSet set{nullptr, &host};
  CAttDriver driver{nullptr, &host};
  CDmxOutPort out;
  CDmxInPort sink;
  CDmxFrame frame;
};

void Fill(CDmxFrame& frame) {
  frame.SetLength(CDmxFrame::kMaxLength);
  frame.SetStartCode(0);
  for (uint32_t slot = 1; slot <= 512; ++slot) frame[slot] = static_cast<uint8_t>(slot * 7);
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

uint64_t g_frames = 0;
uint64_t g_frame_allocations = 0;

void BM_Attenuate(benchmark::State& state) {
  Rig rig;
  uint64_t frames = 0;
  {
    LHostLock lock(rig.host);
    Fill(rig.frame);
    rig.out.Send(rig.frame);  // the tables are built on the first frame
  }
  const uint64_t before = g_allocations.load();
  g_counting = true;
  for (auto _ : state) {
    LHostLock lock(rig.host);
    Fill(rig.frame);
    rig.out.Send(rig.frame);
    benchmark::DoNotOptimize(rig.frame.Data().data());
    ++frames;
  }
  g_counting = false;
  g_frame_allocations = g_allocations.load() - before;
  g_frames = frames;
}

BENCHMARK(BM_Copy513);
BENCHMARK(BM_Attenuate);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, {{"BM_Attenuate", "BM_Copy513", "Gains, master and 4 curves on a 513-byte frame vs a 513-byte copy"}},
      false, [](const bench::RatioReporter&) {
        const double per_frame = g_frames ? static_cast<double>(g_frame_allocations) / g_frames : 0.0;
        std::printf("  %-60s %8.3f  (goal 0)\n", "Heap allocations per attenuated frame", per_frame);
      });
}
