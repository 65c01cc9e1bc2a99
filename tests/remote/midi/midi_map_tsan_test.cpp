// test-labels: tsan
// The mapping table shared by three threads, as the MIDI module uses it:
// MIDI input on one thread, frames and sends on another, structure changes
// on a third. Run under ThreadSanitizer; in the default build it checks that
// the table ends consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/dmx/dmx_frame.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_out_port.h"
#include "remote/midi/midi_map.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_map_tsan_test {

namespace {

class CountingOut final : public CMidiOutPort {
 public:
  CountingOut() : CMidiOutPort("tsan") {}
  bool IsOpen() override { return true; }
  void SendShort(uint8_t, uint8_t, uint8_t) override { ++count; }
  uint64_t count = 0;
};

TEST(MidiMapTableThreads, InputFramesAndStructureChangesOverlapSafely) {
  CMidiMapTable table;
  for (int32_t channel = 1; channel <= 32; ++channel) {
    SMidiMapping mapping;
    mapping.mode = static_cast<uint8_t>(channel % 7);
    mapping.dmx_channel = channel;
    table.Insert(table.Count(), mapping);
  }
  std::atomic<bool> stop{false};
  std::thread midi([&] {
    MidiInEvent event;
    for (uint32_t i = 0; !stop.load(); ++i) {
      event.status = static_cast<uint8_t>(0x90 | (i & 0x30 ? 0x20 : 0x00) | (i & 15));
      event.data1 = static_cast<uint8_t>(i & 127);
      event.data2 = static_cast<uint8_t>((i >> 7) & 127);
      table.Input(event);
    }
  });
  std::thread worker([&] {
    CountingOut out;
    CDmxFrame frame;
    for (uint32_t turn = 0; !stop.load(); ++turn) {
      frame.SetLength(33);
      for (uint32_t slot = 1; slot <= 32; ++slot) frame[slot] = static_cast<uint8_t>(turn * slot);
      table.ProcessFrame(frame, MidiDmxOut::kHighest);
      table.SendPending(out);
    }
  });
  for (int round = 0; round < 2000; ++round) {
    SMidiMapping mapping;
    mapping.dmx_channel = round % 600;
    mapping.mode = static_cast<uint8_t>(round % 7);
    table.Insert(static_cast<uint32_t>(round % 5), mapping);
    table.Move(0, 3);
    table.Update(1, mapping);
    table.Remove(2);
    if (round % 100 == 0) table.ResetOutput();
  }
  stop = true;
  midi.join();
  worker.join();
  EXPECT_EQ(table.Count(), 32u);
}

}  // namespace

}  // namespace midi_map_tsan_test
