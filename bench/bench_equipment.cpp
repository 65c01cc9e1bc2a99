// One turn of an equipment module's engine side: the driver's merge with the
// scene player's step tick and oscillator offsets and two effect scripts, for
// 32 instruments of the sample 16-bit moving head (a playing scene whose steps
// fade on every control, an LFO on pan and tilt of each, "Circle" and "Chase"
// on all of them), against a plain 513-byte frame copy measured in the same
// run, and as the share of a 23 ms turn on one core (goal: well under 10 %).
// Second row: Tick and Value of 512 oscillators, each in the middle of a
// transition, against 512 std::sin calls.
// The definition and the effects come from the shared data folder (the
// source tree's resources/ when run from the build tree).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/playback/eq_lfo_osc.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "tests/support/eq_playback_rig.h"

namespace {

constexpr double kTurnNs = 23e6;
constexpr int kInstruments = 32;
constexpr int kOscillators = 512;

// A host whose clock moves only when the bench says so.
class BenchHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
  uint32_t Now() const override { return now; }
  uint32_t now = 1000;
};

// A file of a folder of the shared data folder; empty when it cannot be read.
std::string SharedText(const std::string& folder, const std::string& name) {
  std::string text;
  const std::optional<std::string> path = LocationToPath(GetSharedSupportPath(folder));
  if (!path) return text;
  if (FILE* file = std::fopen((*path + "/" + name).c_str(), "rb")) {
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
    std::fclose(file);
  }
  return text;
}

struct Module {
  Module() {
    std::vector<uint16_t> bases;
    for (int i = 0; i < kInstruments; ++i) bases.push_back(static_cast<uint16_t>(1 + 16 * i));
    const std::string definition = SharedText("Equipments", "sample-moving-head.qvdef");
    const std::string circle = SharedText("Effects", "Circle");
    const std::string chase = SharedText("Effects", "Chase");
    rig = std::make_unique<eq_playback_rig::PlaybackRig>(host, definition, bases);
    std::vector<uint16_t> units;
    for (int i = 0; i < kInstruments; ++i) units.push_back(static_cast<uint16_t>(i));
    ok = !definition.empty() && !circle.empty() && !chase.empty() && rig->Ok() &&
         rig->AddEffect("Circle", circle, units) >= 0 && rig->AddEffect("Chase", chase, units) >= 0;
    CEqScnSet& set = rig->set;
    const int pan = rig->Entry("Pan");
    const int tilt = rig->Entry("Tilt");
    for (size_t u = 0; u < set.InstrumentCount(); ++u) {
      for (size_t k = 0; k < set.ControlCount(); ++k) {
        // Long fades: every control is mid-fade all through the measurement.
        set.SetStep(nullptr, 0, u, k, 0, {static_cast<uint16_t>(0x9000 + u * 64 + k), 0, 9000});
      }
      if (pan >= 0) set.SetLfo(nullptr, 0, u, static_cast<size_t>(pan), {0, 0.5f, 0.8f, 0, 30, 50, 0});
      if (tilt >= 0) set.SetLfo(nullptr, 0, u, static_cast<size_t>(tilt), {0, 0.5f, 0.4f, 90, 20, 40, 1});
    }
    rig->Start();
    input.SetLength(CDmxFrame::kMaxLength);
    for (uint32_t c = 1; c <= CDmxFrame::kMaxSlots; ++c) input[c] = static_cast<uint8_t>(c * 7);
    ok = ok && rig->driver.GetInPort()->Connect(&source) && rig->driver.GetOutPort()->Connect(&sink);
  }
  ~Module() {
    rig->driver.GetInPort()->Detach(&source);
    rig->driver.GetOutPort()->Detach(&sink);
  }

  BenchHost host;
  std::unique_ptr<eq_playback_rig::PlaybackRig> rig;
  CDmxOutPort source;
  CDmxInPort sink{this, [](void*, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
                    if (note == CDmxInPort::Note::kArrived) frame.Complete();
                  }};
  CDmxFrame input;
  bool ok = false;
};

void BM_EquipmentTurn(benchmark::State& state) {
  Module module;
  if (!module.ok) {
    state.SkipWithError("the sample definition or effects were not found");
    return;
  }
  CDmxFrame frame;
  LHostLock lock(module.host);
  for (auto _ : state) {
    module.host.now += 1;  // time moves: fades, oscillators and scripts advance
    frame.Assign(module.input);
    module.source.Send(frame);  // one merge: listeners, copy, per-slot merge
    benchmark::DoNotOptimize(frame.Data().data());
    benchmark::ClobberMemory();
  }
}

void BM_FrameCopy(benchmark::State& state) {
  CDmxFrame input;
  input.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t c = 1; c <= CDmxFrame::kMaxSlots; ++c) input[c] = static_cast<uint8_t>(c * 7);
  CDmxFrame frame;
  for (auto _ : state) {
    frame.Assign(input);
    benchmark::DoNotOptimize(frame.Data().data());
    benchmark::ClobberMemory();
  }
}

void BM_LfoOscillators(benchmark::State& state) {
  std::vector<CEqLfoOsc> oscillators(kOscillators);
  uint32_t now = 1000;
  for (int i = 0; i < kOscillators; ++i) {
    // From one setting to another over a transition much longer than the run.
    oscillators[i].Start(CEqLfoValue{0, 0, 2.0f + i % 5, 0, 50, 50, static_cast<uint16_t>(i % 3)}, now);
    oscillators[i].Start(CEqLfoValue{0, 100000, 0.5f + i % 7, static_cast<uint16_t>(i % 360), 80,
                                     static_cast<uint8_t>(20 + i % 60), static_cast<uint16_t>((i + 1) % 3)},
                         now);
  }
  for (auto _ : state) {
    ++now;
    int64_t sum = 0;
    for (CEqLfoOsc& osc : oscillators) {
      osc.Tick(now);
      sum += osc.Value();
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Sines(benchmark::State& state) {
  std::vector<double> phases(kOscillators);
  for (int i = 0; i < kOscillators; ++i) phases[i] = 0.01 * i;
  double step = 0.001;
  for (auto _ : state) {
    double sum = 0;
    for (double& phase : phases) {
      phase += step;
      sum += std::sin(phase);
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(step);
  }
}

BENCHMARK(BM_EquipmentTurn);
BENCHMARK(BM_FrameCopy);
BENCHMARK(BM_LfoOscillators);
BENCHMARK(BM_Sines);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_EquipmentTurn", "BM_FrameCopy", "equipment turn (32 heads) against a 513-byte copy"},
       {"BM_LfoOscillators", "BM_Sines", "512 oscillators mid-transition against 512 std::sin"}},
      false, [](const bench::RatioReporter& reporter) {
        const double turn_ns = reporter.Time("BM_EquipmentTurn");
        if (turn_ns > 0)
          std::printf("  equipment turn: %.3f %% of a 23 ms turn on one core (goal: well under 10 %%)\n",
                      100.0 * turn_ns / kTurnNs);
      });
}
