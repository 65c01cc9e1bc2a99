// The recorder's encoder: one 513-byte frame coded as a record (a key frame
// every 60th, deltas between), for frames with sparse, dense and full
// changes, against a plain 513-byte copy measured in the same run. Nothing
// is allocated per frame.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "bench/rec_frames.h"
#include "sequencing/recorder/rec_coding.h"

namespace {

void BM_Copy513(benchmark::State& state) {
  const std::vector<bench::RecFrame> frames = bench::RecFrames(bench::RecChange::kFull);
  bench::RecFrame out{};
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), frames[i++ % frames.size()].data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void Encode(benchmark::State& state, bench::RecChange change) {
  const std::vector<bench::RecFrame> frames = bench::RecFrames(change);
  CRecEncoder encoder;
  size_t i = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::span<const uint8_t> record = encoder.Encode(frames[i % frames.size()], static_cast<uint32_t>(i * 23));
    bytes += record.size();
    ++i;
    benchmark::DoNotOptimize(record.data());
  }
  state.counters["bytes_per_frame"] = i > 0 ? static_cast<double>(bytes) / static_cast<double>(i) : 0.0;
}

void BM_EncodeSparse(benchmark::State& state) { Encode(state, bench::RecChange::kSparse); }
void BM_EncodeDense(benchmark::State& state) { Encode(state, bench::RecChange::kDense); }
void BM_EncodeFull(benchmark::State& state) { Encode(state, bench::RecChange::kFull); }

BENCHMARK(BM_Copy513);
BENCHMARK(BM_EncodeSparse);
BENCHMARK(BM_EncodeDense);
BENCHMARK(BM_EncodeFull);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_EncodeSparse", "BM_Copy513", "Encode a 513-byte frame, sparse changes vs a copy"},
                               {"BM_EncodeDense", "BM_Copy513", "Encode a 513-byte frame, dense changes vs a copy"},
                               {"BM_EncodeFull", "BM_Copy513", "Encode a 513-byte frame, full changes vs a copy"}});
}
