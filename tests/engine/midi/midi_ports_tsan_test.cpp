// test-labels: tsan
// MIDI input arrives on the MIDI thread while the main thread reconnects the
// port and swaps its listener, and the worker sends through an output port
// meanwhile: ThreadSanitizer must find no race, every delivery must reach
// one of the listeners whole, and every send must be logged. Real time, but
// nothing here asserts on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/midi/midi_client.h"
#include "engine/midi/midi_in_port.h"
#include "engine/midi/midi_out_port.h"
#include "platform/headless/midi_headless.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_ports_tsan_test {

namespace {

struct Listener {
  std::atomic<int> notes{0};
  std::atomic<int> broken{0};
};

void Listen(void* context, const MidiInEvent& event) {
  auto* listener = static_cast<Listener*>(context);
  if (event.status == 0x90 && event.data1 == 0x3C && event.data2 == 0x40)
    listener->notes.fetch_add(1);
  else
    listener->broken.fetch_add(1);
}

TEST(MidiPortThreads, InputAndSendsWhileTheMainThreadReconnects) {
  platform::headless::FakeMidiSystem system;
  CMidiClient client("Quorvane", &system);
  system.PlugSource("Keys");
  system.PlugDestination("Synth");
  CMidiInPort in("IN");
  CMidiOutPort out("OUT");
  ASSERT_EQ(out.Open("Synth"), 0);

  std::atomic<bool> stop{false};
  std::atomic<int> fed{0};
  std::thread midi_thread([&] {
    while (!stop.load()) {
      fed.fetch_add(system.Feed("Keys", {{0x90, 0x3C, 0x40}}));
      std::this_thread::yield();
    }
  });
  std::atomic<int> sends{0};
  std::thread worker([&] {
    while (!stop.load()) {
      out.SendShort(0xB0, 7, static_cast<uint8_t>(sends.load() & 0x7F));
      sends.fetch_add(1);
      std::this_thread::yield();
    }
  });

  Listener first;
  Listener second;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
    Listener& listener = round % 2 ? second : first;
    ASSERT_EQ(in.Open("Keys", &listener, Listen), 0);
    std::this_thread::yield();
    in.Close();
  }
  stop.store(true);
  midi_thread.join();
  worker.join();

  EXPECT_EQ(first.broken.load() + second.broken.load(), 0);
  EXPECT_EQ(first.notes.load() + second.notes.load(), fed.load());
  EXPECT_EQ(static_cast<int>(system.SentPackets().size()), sends.load());
}

}  // namespace

}  // namespace midi_ports_tsan_test
