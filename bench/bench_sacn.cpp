// The E1.31 data packet of a full universe: building it (template, fields and
// 512 slots), the template's Init alone plus the slot fill, and parsing it,
// each against a plain copy of the packet's 638 bytes in the same run.
#include <array>
#include <cstdint>
#include <cstring>

#include "bench/ratio.h"
#include "remote/sacn/sacn_packet.h"

namespace {

constexpr SacnCid kCid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::array<uint8_t, 512> Slots() {
  std::array<uint8_t, 512> slots{};
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint8_t>(i * 13);
  return slots;
}

void BM_CopyPacket(benchmark::State& state) {
  std::array<uint8_t, kE131MaxDatagramBytes> source{};
  std::array<uint8_t, kE131MaxDatagramBytes> packet{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(packet.data(), source.data(), packet.size());
    benchmark::ClobberMemory();
  }
}

void BM_Build(benchmark::State& state) {
  const auto slots = Slots();
  std::array<uint8_t, kE131MaxDatagramBytes> packet{};
  uint8_t sequence = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(slots.data());
    benchmark::DoNotOptimize(BuildE131Data(packet, kCid, 100, sequence++, 1, slots));
    benchmark::ClobberMemory();
  }
}

void BM_InitAndFill(benchmark::State& state) {
  const auto slots = Slots();
  std::array<uint8_t, kE131MaxDatagramBytes> packet{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(slots.data());
    CE131Packet view;
    view.Init(packet, kE131MaxValues);
    view.root[kE131HeaderBytes] = 0;
    std::memcpy(view.root + kE131HeaderBytes + 1, slots.data(), slots.size());
    benchmark::DoNotOptimize(view.total_length);
    benchmark::ClobberMemory();
  }
}

void BM_Parse(benchmark::State& state) {
  std::array<uint8_t, kE131MaxDatagramBytes> packet{};
  BuildE131Data(packet, kCid, 100, 0, 1, Slots());
  for (auto _ : state) {
    benchmark::DoNotOptimize(packet.data());
    const auto dmx = ParseE131Dmx(packet);
    benchmark::DoNotOptimize(dmx);
  }
}

BENCHMARK(BM_CopyPacket);
BENCHMARK(BM_Build);
BENCHMARK(BM_InitAndFill);
BENCHMARK(BM_Parse);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {
          {"BM_Build", "BM_CopyPacket", "build a full universe vs copying its 638 bytes"},
          {"BM_InitAndFill", "BM_CopyPacket", "Init plus 512 slots vs copying 638 bytes"},
          {"BM_Parse", "BM_CopyPacket", "validate and parse vs copying 638 bytes"},
      });
}
