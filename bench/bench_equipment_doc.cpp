// The equipment document: reading and writing a show of 32 moving heads
// (16-bit pan and tilt), 100 scenes of 4 steps on every control and one
// effect, each against walking the same file's chunk tree with the bare
// chunk reader in the same run. Goal: reading within 5 times the walk.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bench/ratio.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/document/eq_document.h"
#include "equipment/document/eq_record_forms.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"

namespace {

class FreeLock final : public CEqWorkLock {
 public:
  void Lock() override {}
  void Unlock() override {}
};

// The channels of the sample moving head: pan and tilt of two channels each,
// then speed, dimmer, shutter, colour wheel and gobo.
CEqCtlChannelMap MovingHead() { return {{1, 2, 1}, {3, 2, 1}, {5, 1, 1}, {6, 1, 1}, {7, 1, 1}, {8, 1, 1}, {9, 1, 1}}; }

constexpr size_t kInstruments = 32;
constexpr size_t kScenes = 100;
constexpr size_t kSteps = 4;

struct Show {
  FreeLock lock;
  CEqScnSet set{lock, MovingHead()};
  CEqDocHeader header;
  std::vector<uint8_t> bytes;

  Show() {
    header.equipment_id = "Moving head";
    header.template_name = "sample-moving-head";
    for (size_t i = 0; i < kInstruments; ++i) set.AddInstrument(nullptr, -1, static_cast<uint16_t>(1 + 9 * (i % 56)));
    set.InsertEffect(nullptr, 0,
                     ParseEffect("Circle", "effect: { calc: \"OUT[0]=IN[0];\"; controls: PAN TILT };\n"
                                           "controls: { name: Speed; arg: 0; ini: 1 }, { name: Size; arg: 1; ini: 2 };\n"));
    const uint16_t units[] = {0, 1, 2, 3};
    set.SetEffectInstruments(nullptr, 0, units);
    for (size_t s = 0; s < kScenes; ++s) {
      set.InsertScene(nullptr, s, set.NewScene());
      for (size_t u = 0; u < kInstruments; ++u) {
        for (size_t k = 0; k < set.ControlCount(); ++k) {
          for (size_t i = 0; i < kSteps; ++i) {
            set.SetStep(nullptr, s, u, k, i,
                        CEqStepValue{static_cast<uint16_t>((s + u + k + i) % 256), static_cast<uint16_t>(i), 20});
          }
        }
      }
    }
    LGrowBuffer<uint8_t> buffer;
    LMemStrm stream(buffer);
    WriteEquipmentDoc(stream, header, set);
    bytes.assign(buffer.Data(), buffer.Data() + stream.Length());
  }
};

Show& TheShow() {
  static Show show;
  return show;
}

// Visits every chunk; containers ('ZOZO' forms and 'LIST's) are entered.
size_t Walk(LChunkReader& parent) {
  size_t chunks = 0;
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    ++chunks;
    uint32_t code = 0;
    if ((chunk.Tag() == kEqTagForm || chunk.Tag() == kEqTagList) && chunk.GetU32(code) &&
        code != kEqStepForm && code != kEqLfoForm && code != FourCC("EINT")) {
      chunks += Walk(chunk);
    }
  }
  return chunks;
}

void BM_WalkChunks(benchmark::State& state) {
  const Show& show = TheShow();
  for (auto _ : state) {
    LMemStrm stream{std::span<const uint8_t>(show.bytes)};
    LChunkReader top(stream);
    uint32_t type = 0;
    top.GetU32(type);
    benchmark::DoNotOptimize(Walk(top));
  }
  state.counters["bytes"] = static_cast<double>(show.bytes.size());
}
BENCHMARK(BM_WalkChunks)->Unit(benchmark::kMillisecond);

void BM_ReadDocument(benchmark::State& state) {
  const Show& show = TheShow();
  FreeLock lock;
  CEqScnSet set(lock, MovingHead());
  CEqDocHeader header;
  for (auto _ : state) {
    LMemStrm stream{std::span<const uint8_t>(show.bytes)};
    benchmark::DoNotOptimize(ReadEquipmentDoc(stream, header, set));
  }
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

void BM_WriteDocument(benchmark::State& state) {
  const Show& show = TheShow();
  LGrowBuffer<uint8_t> buffer;
  for (auto _ : state) {
    LMemStrm stream(buffer);
    WriteEquipmentDoc(stream, show.header, show.set);
    benchmark::DoNotOptimize(stream.Length());
  }
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_ReadDocument", "BM_WalkChunks", "reading a document / walking its chunks (goal < 5)"},
                               {"BM_WriteDocument", "BM_WalkChunks", "writing a document / walking its chunks"}});
}
