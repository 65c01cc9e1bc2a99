// The LTC decoder over one minute of 48 kHz 16-bit mono timecode at 25 fps,
// fed in blocks of 1024 frames through the sample converter as the audio
// input delivers them, against summing the same samples in the same run.
// "core_percent" is the decoder's share of one core in real time (a minute of
// audio per iteration).
#include <bit>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/ratio.h"
#include "engine/timecode/ltc_decoder.h"
#include "engine/timecode/sample_conv.h"

namespace {

constexpr uint32_t kSampleRate = 48000;
constexpr uint32_t kSeconds = 60;
constexpr uint32_t kCellSamples = kSampleRate / 25 / 80;
constexpr size_t kBlockBytes = 2048;

// A minute of biphase-mark LTC from 00:00:00:00, little-endian samples.
const std::vector<uint8_t>& MinuteOfLtc() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    out.reserve(size_t{kSampleRate} * kSeconds * 2);
    int32_t level = 16000;
    auto put_byte = [&](uint8_t byte) {
      for (int bit = 0; bit < 8; ++bit) {
        level = -level;
        for (uint32_t s = 0; s < kCellSamples; ++s) {
          if (((byte >> bit) & 1) && s == kCellSamples / 2) level = -level;
          out.push_back(static_cast<uint8_t>(level & 0xFF));
          out.push_back(static_cast<uint8_t>((level >> 8) & 0xFF));
        }
      }
    };
    for (uint32_t frame = 0; frame < kSeconds * 25; ++frame) {
      const uint32_t f = frame % 25, s = frame / 25 % 60, m = frame / 1500;
      uint8_t data[10] = {static_cast<uint8_t>(f % 10), static_cast<uint8_t>(f / 10),
                          static_cast<uint8_t>(s % 10), static_cast<uint8_t>(s / 10),
                          static_cast<uint8_t>(m % 10), static_cast<uint8_t>(m / 10),
                          0, 0, 0xFC, 0xBF};
      int ones = 0;
      for (int i = 0; i < 8; ++i) ones += std::popcount(data[i]);
      if (ones % 2 == 0) data[7] ^= 0x08;  // phase correction bit 59: an odd count of ones
      for (uint8_t byte : data) put_byte(byte);
    }
    return out;
  }();
  return bytes;
}

void BM_SumSamples(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = MinuteOfLtc();
  for (auto _ : state) {
    int64_t sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) sum += static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
    benchmark::DoNotOptimize(sum);
  }
}

void BM_LtcDecode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = MinuteOfLtc();
  CSampleConv conv;
  CLtcDecoder decoder;
  decoder.SetSampleRate(kSampleRate);
  uint32_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (size_t pos = 0; pos < bytes.size(); pos += kBlockBytes) {
      const size_t count = bytes.size() - pos < kBlockBytes ? bytes.size() - pos : kBlockBytes;
      frames += decoder.PutBlock(std::span<const uint8_t>(bytes.data() + pos, count), conv,
                                 [](const CTimeValue& time) { benchmark::DoNotOptimize(time); });
    }
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  benchmark::DoNotOptimize(frames);
  // Time per iteration as a share of the minute of audio it decodes.
  if (state.iterations() > 0)
    state.counters["core_percent"] = spent.count() / static_cast<double>(state.iterations()) / kSeconds * 100.0;
}

BENCHMARK(BM_SumSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LtcDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_LtcDecode", "BM_SumSamples", "a minute of 48 kHz LTC decoded / summed"}});
}
