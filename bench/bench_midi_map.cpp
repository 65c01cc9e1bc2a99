// The MIDI module's mapping engine, one frame through it against a plain
// pass in the same run:
// - 512 mappings DMX to controller, every level changed each frame, and the
//   batch of messages that follows (sent to a port that only counts);
// - 512 mappings controller to DMX: 512 control changes in, then the frame
//   replaced from the MIDI levels;
// - the plain pass copies each mapped slot into its entry and back, the same
//   memory traffic without the mode logic.
// A frame must cost well under 1 % of a 23 ms turn.
#include <array>
#include <cstdint>

#include "bench/ratio.h"
#include "engine/dmx/dmx_frame.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_out_port.h"
#include "remote/midi/midi_map.h"

namespace {

constexpr int32_t kChannels = 512;

class CountingOut final : public CMidiOutPort {
 public:
  CountingOut() : CMidiOutPort("bench") {}
  bool IsOpen() override { return true; }
  void SendShort(uint8_t, uint8_t, uint8_t) override { ++count; }
  uint64_t count = 0;
};

void Fill(CMidiMapTable& table) {
  for (int32_t channel = 1; channel <= kChannels; ++channel) {
    SMidiMapping mapping;
    mapping.mode = 1;
    mapping.dmx_channel = channel;
    mapping.midi_channel = static_cast<uint8_t>(channel % 16);
    mapping.controller = static_cast<uint8_t>(channel % 128);
    table.Insert(table.Count(), mapping);
  }
}

void BM_PlainPass(benchmark::State& state) {
  struct Entry {
    uint16_t channel;
    uint8_t level;
  };
  std::array<Entry, kChannels> entries{};
  for (int32_t i = 0; i < kChannels; ++i) entries[static_cast<size_t>(i)].channel = static_cast<uint16_t>(i + 1);
  CDmxFrame frame;
  frame.SetLength(CDmxFrame::kMaxLength);
  uint8_t turn = 0;
  for (auto _ : state) {
    ++turn;
    for (Entry& entry : entries) entry.level = static_cast<uint8_t>(frame[entry.channel] + turn);
    for (const Entry& entry : entries) frame[entry.channel] = entry.level;
    benchmark::DoNotOptimize(frame.Data().data());
    benchmark::ClobberMemory();
  }
}

void BM_DmxToControllers(benchmark::State& state) {
  CMidiMapTable table;
  Fill(table);
  CountingOut out;
  CDmxFrame frame;
  frame.SetLength(CDmxFrame::kMaxLength);
  uint8_t turn = 0;
  for (auto _ : state) {
    turn = static_cast<uint8_t>(turn + 2);  // every level moves by at least one 7-bit value
    for (uint32_t slot = 1; slot <= kChannels; ++slot) frame[slot] = static_cast<uint8_t>(turn + slot);
    table.ProcessFrame(frame, MidiDmxOut::kPass);
    table.SendPending(out);
    benchmark::DoNotOptimize(out.count);
  }
}

void BM_ControllersToDmx(benchmark::State& state) {
  CMidiMapTable table;
  Fill(table);
  CDmxFrame frame;
  frame.SetLength(CDmxFrame::kMaxLength);
  MidiInEvent event;
  uint8_t turn = 0;
  for (auto _ : state) {
    ++turn;
    for (int32_t channel = 1; channel <= kChannels; ++channel) {
      event.status = static_cast<uint8_t>(0xB0 | (channel % 16));
      event.data1 = static_cast<uint8_t>(channel % 128);
      event.data2 = static_cast<uint8_t>((turn + channel) & 0x7F);
      table.Input(event);
    }
    table.ProcessFrame(frame, MidiDmxOut::kReplace);
    benchmark::DoNotOptimize(frame.Data().data());
  }
}

BENCHMARK(BM_PlainPass);
BENCHMARK(BM_DmxToControllers);
BENCHMARK(BM_ControllersToDmx);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {
          {"BM_DmxToControllers", "BM_PlainPass", "512 levels to controllers and sent vs a plain pass"},
          {"BM_ControllersToDmx", "BM_PlainPass", "512 controllers in, frame replaced vs a plain pass"},
      });
}
