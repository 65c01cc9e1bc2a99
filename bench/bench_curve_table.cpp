// Rebuilding one curve's 256-entry lookup table from 32 points, as the
// worker does on the first frame after an edit, against filling 256 bytes
// measured in the same run.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "levels/attenuator/att_curves.h"

namespace {

std::vector<SAttPoint> ThirtyTwoPoints() {
  std::vector<SAttPoint> points;
  for (uint32_t p = 0; p < 32; ++p) {
    const float x = static_cast<float>(p) / 31.0f;
    points.push_back({x, x * x});
  }
  return points;
}

void BM_Fill256(benchmark::State& state) {
  std::array<uint8_t, 256> table{};
  uint8_t value = 0;
  for (auto _ : state) {
    std::memset(table.data(), ++value, table.size());
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
}

void BM_CurveTable(benchmark::State& state) {
  const std::vector<SAttPoint> points = ThirtyTwoPoints();
  std::array<uint8_t, 256> table{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(points.data());
    CAttCurve::FillTable(points, table);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Fill256);
BENCHMARK(BM_CurveTable);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_CurveTable", "BM_Fill256", "A 256-entry table from 32 points vs filling 256 bytes"}});
}
