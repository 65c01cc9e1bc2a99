// The RDM view's per-frame work: classifying and decoding 1,000 captured RDM
// messages (a GET and its response, alternately) into their display texts,
// against copying the same frames in the same run.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "remote/rdm/rdm_decode.h"

namespace {

constexpr size_t kFrames = 1000;

std::vector<std::vector<uint8_t>> Frames() {
  const std::vector<uint8_t> get = {0xCC, 0x01, 0x18, 0x4A, 0x50, 0x00, 0x00, 0x12, 0xAB, 0x7A, 0x70,
                                    0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00,
                                    0x60, 0x00, 0x03, 0xA9};
  std::vector<uint8_t> response = {0xCC, 0x01, 0x2B, 0x7A, 0x70, 0x00, 0x00, 0x00, 0x01, 0x4A, 0x50,
                                   0x00, 0x00, 0x12, 0xAB, 0x01, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00,
                                   0x60, 0x13};
  response.resize(43, 0x01);
  response.push_back(0x04);
  response.push_back(0x1C);
  std::vector<std::vector<uint8_t>> frames;
  for (size_t i = 0; i < kFrames; ++i) frames.push_back(i % 2 ? response : get);
  return frames;
}

void BM_CopyFrames(benchmark::State& state) {
  const auto frames = Frames();
  std::array<uint8_t, 64> copy{};
  for (auto _ : state) {
    for (const auto& frame : frames) {
      std::memcpy(copy.data(), frame.data(), frame.size());
      benchmark::ClobberMemory();
    }
  }
}

void BM_ClassifyAndDecode(benchmark::State& state) {
  const auto frames = Frames();
  RdmFields fields;
  for (auto _ : state) {
    for (const auto& frame : frames) {
      if (RdmClassify(frame) == RdmEntryKind::kRdm) RdmDecode(frame, &fields);
      benchmark::DoNotOptimize(fields.checksum.data());
    }
  }
}

BENCHMARK(BM_CopyFrames);
BENCHMARK(BM_ClassifyAndDecode);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, {{"BM_ClassifyAndDecode", "BM_CopyFrames", "decode 1,000 RDM frames vs copying them"}});
}
