// The recorder's decoder: one record of a 513-byte frame decoded from the
// stored stream (a key frame every 60th, deltas between), for frames with
// sparse, dense and full changes, against a plain 513-byte copy measured in
// the same run. Nothing is allocated per frame.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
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

// 120 records (two key-frame cycles) and the final marker.
std::vector<uint8_t> Recording(bench::RecChange change) {
  const std::vector<bench::RecFrame> frames = bench::RecFrames(change);
  CRecEncoder encoder;
  std::vector<uint8_t> stream;
  for (uint32_t i = 0; i < 120; ++i) {
    const std::span<const uint8_t> record = encoder.Encode(frames[i % frames.size()], i * 23);
    stream.insert(stream.end(), record.begin(), record.end());
  }
  stream.insert(stream.end(), kRecSyncMarker.begin(), kRecSyncMarker.end());
  return stream;
}

void Decode(benchmark::State& state, bench::RecChange change) {
  const std::vector<uint8_t> stream = Recording(change);
  CRecDecoder decoder;
  std::span<const uint8_t> rest(stream);
  uint64_t frames = 0;
  for (auto _ : state) {
    // One frame a pass: feed until the next record completes, starting over
    // at the end of the recording.
    for (;;) {
      if (rest.empty()) {
        decoder = CRecDecoder();
        rest = stream;
      }
      rest = rest.subspan(decoder.Feed(rest));
      if (decoder.Event() == CRecDecoder::EEvent::kFrame) break;
    }
    ++frames;
    benchmark::DoNotOptimize(decoder.Frame().data());
  }
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_DecodeSparse(benchmark::State& state) { Decode(state, bench::RecChange::kSparse); }
void BM_DecodeDense(benchmark::State& state) { Decode(state, bench::RecChange::kDense); }
void BM_DecodeFull(benchmark::State& state) { Decode(state, bench::RecChange::kFull); }

BENCHMARK(BM_Copy513);
BENCHMARK(BM_DecodeSparse);
BENCHMARK(BM_DecodeDense);
BENCHMARK(BM_DecodeFull);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_DecodeSparse", "BM_Copy513", "Decode a 513-byte frame, sparse changes vs a copy"},
                               {"BM_DecodeDense", "BM_Copy513", "Decode a 513-byte frame, dense changes vs a copy"},
                               {"BM_DecodeFull", "BM_Copy513", "Decode a 513-byte frame, full changes vs a copy"}});
}
