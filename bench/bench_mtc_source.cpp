// MIDI timecode through the source's own path, against a plain copy of the
// same bytes in the same run: one hour of quarter frames at 30 frames a
// second (432,000 messages), each as the MIDI thread delivers it (a message,
// the decoder, the pending time under the source's mutex, the worker's
// signal already queued). The copy moves each data byte into a buffer.
#include <cstdint>
#include <vector>

#include "bench/ratio.h"
#include "engine/midi/midi_in_port.h"
#include "engine/timecode/mtc_sync_src.h"
#include "foundation/threads/async.h"

namespace {

constexpr uint32_t kQuarterFramesPerHour = 3600 * 30 * 4;

// A worker that never runs: the first time's signal stays queued, as it does
// between two of the worker's turns.
class IdleHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
};

// The data bytes of an hour of timecode from 00:00:00:00 at 30 frames a second.
const std::vector<uint8_t>& HourOfQuarterFrames() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    out.reserve(kQuarterFramesPerHour);
    for (uint32_t index = 0; index < kQuarterFramesPerHour; ++index) {
      const uint32_t piece = index % 8;
      const uint32_t frame = index / 8 * 2;
      const uint32_t f = frame % 30;
      const uint32_t s = frame / 30 % 60;
      const uint32_t m = frame / 1800 % 60;
      const uint32_t h = frame / 108000;
      const uint32_t nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) | 3 << 1};
      out.push_back(static_cast<uint8_t>(piece << 4 | nibbles[piece]));
    }
    return out;
  }();
  return bytes;
}

void BM_ByteCopy(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = HourOfQuarterFrames();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      copy[i] = bytes[i];
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_MtcSource(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = HourOfQuarterFrames();
  IdleHost host;
  CMtcSyncSrc source(&host);
  MidiInEvent event;
  event.status = 0xF1;
  for (auto _ : state) {
    for (uint8_t byte : bytes) {
      event.data1 = byte;
      source.PutEvent(event);
    }
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_ByteCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MtcSource)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_MtcSource", "BM_ByteCopy", "an hour of quarter frames through the source / copied"}});
}
