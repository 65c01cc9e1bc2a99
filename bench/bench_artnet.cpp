// The ArtDmx packet of a full universe: building and parsing it, each against
// a plain copy of the datagram's 530 bytes in the same run.
#include <array>
#include <cstdint>
#include <cstring>

#include "bench/ratio.h"
#include "remote/artnet/art_dmx.h"

namespace {

// The cast keeps the low byte, so the values wrap: slot index 20 gives 260, stored as 4.
std::array<uint8_t, 512> Slots() {
  std::array<uint8_t, 512> slots{};
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint8_t>(i * 13);
  return slots;
}

// The baseline of both ratios. DoNotOptimize and ClobberMemory keep the compiler from removing a
// copy whose result is never read.
void BM_CopyPacket(benchmark::State& state) {
  ArtDmxDatagram source{};
  ArtDmxDatagram packet{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(packet.data(), source.data(), packet.size());
    benchmark::ClobberMemory();
  }
}

void BM_Build(benchmark::State& state) {
  const auto slots = Slots();
  ArtDmxDatagram packet{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(slots.data());
    BuildArtDmx(packet, 1, slots);
    benchmark::ClobberMemory();
  }
}

// The packet is built once before the loop, so only the parsing is timed.
void BM_Parse(benchmark::State& state) {
  ArtDmxDatagram packet{};
  BuildArtDmx(packet, 1, Slots());
  for (auto _ : state) {
    benchmark::DoNotOptimize(packet.data());
    const auto data = ParseArtDmx(packet);
    benchmark::DoNotOptimize(data);
  }
}

BENCHMARK(BM_CopyPacket);
BENCHMARK(BM_Build);
BENCHMARK(BM_Parse);

}  // namespace

int main(int argc, char** argv) {
  // Each row pairs a measured benchmark with its baseline by name; the names must match the
  // functions registered with BENCHMARK above.
  return bench::RunWithRatios(
      argc, argv,
      {
          {"BM_Build", "BM_CopyPacket", "build a full universe vs copying its 530 bytes"},
          {"BM_Parse", "BM_CopyPacket", "parse vs copying 530 bytes"},
      });
}
