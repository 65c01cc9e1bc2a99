// The masked merge of network senders against a plain copy of the same bytes.
// HTP: no mask bit set (MergeFrom, then MergeMax for every further sender).
// LTP: every bit set (TrackChanges for every sender).
// Masked: every other slot masked (MergeFrom/MergeMax, then TrackChanges).
// Goals: HTP and the masked merge within 2x of copying the senders' frames,
// LTP within 1.5x.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "engine/dmx/dmx_mask.h"

namespace {

std::vector<DmxFrame> Senders(int count) {
  std::vector<DmxFrame> senders(count);
  uint32_t seed = 12345;
  for (DmxFrame& frame : senders) {
    frame.length = 513;
    frame.data[0] = 0;
    for (uint32_t i = 1; i < 513; ++i) {
      seed = seed * 1103515245u + 12345u;
      frame.data[i] = static_cast<uint8_t>(seed >> 16);
    }
  }
  return senders;
}

// Moves a few levels so that change tracking has changes to find.
void Touch(std::vector<DmxFrame>& senders, uint32_t round) {
  for (DmxFrame& frame : senders) frame.data[1 + round % 512] ^= 0x5a;
}

void BM_Copy(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<DmxFrame> senders = Senders(count);
  DmxFrame out;
  for (auto _ : state) {
    for (const DmxFrame& frame : senders) {
      benchmark::DoNotOptimize(frame);
      std::memcpy(&out, &frame, sizeof out);
      benchmark::ClobberMemory();
    }
  }
}

void BM_Htp(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<DmxFrame> senders = Senders(count);
  CDmxMaskedFrame merged;
  for (auto _ : state) {
    merged.MergeFrom(senders[0]);
    for (int i = 1; i < count; ++i) merged.MergeMax(senders[i]);
    benchmark::DoNotOptimize(merged.Frame());
  }
}

void BM_Ltp(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<DmxFrame> senders = Senders(count);
  std::vector<DmxFrame> previous(count);
  DmxMask all;
  all.bits.fill(0xff);
  CDmxMaskedFrame merged;
  merged.SetMask(all);
  uint32_t round = 0;
  for (auto _ : state) {
    Touch(senders, round++);
    for (int i = 0; i < count; ++i) {
      merged.TrackChanges({senders[i].data.data() + 1, 512}, previous[i]);
    }
    benchmark::DoNotOptimize(merged.Frame());
  }
}

void BM_Masked(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<DmxFrame> senders = Senders(count);
  std::vector<DmxFrame> previous(count);
  DmxMask some;
  for (uint32_t slot = 1; slot <= 512; slot += 2) some.Set(slot);
  CDmxMaskedFrame merged;
  merged.SetMask(some);
  uint32_t round = 0;
  for (auto _ : state) {
    Touch(senders, round++);
    merged.MergeFrom(senders[0]);
    for (int i = 1; i < count; ++i) merged.MergeMax(senders[i]);
    for (int i = 0; i < count; ++i) {
      merged.TrackChanges({senders[i].data.data() + 1, 512}, previous[i]);
    }
    benchmark::DoNotOptimize(merged.Frame());
  }
}

BENCHMARK(BM_Copy)->Arg(2)->Arg(8);
BENCHMARK(BM_Htp)->Arg(2)->Arg(8);
BENCHMARK(BM_Ltp)->Arg(2)->Arg(8);
BENCHMARK(BM_Masked)->Arg(2)->Arg(8);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {
          {"BM_Htp/2", "BM_Copy/2", "HTP merge of 2 frames vs copying them (goal <= 2)"},
          {"BM_Ltp/2", "BM_Copy/2", "LTP merge of 2 frames vs copying them (goal <= 1.5)"},
          {"BM_Masked/2", "BM_Copy/2", "masked merge of 2 frames vs copying them (goal <= 2)"},
          {"BM_Htp/8", "BM_Copy/8", "HTP merge of 8 frames vs copying them"},
          {"BM_Ltp/8", "BM_Copy/8", "LTP merge of 8 frames vs copying them"},
          {"BM_Masked/8", "BM_Copy/8", "masked merge of 8 frames vs copying them"},
      });
}
