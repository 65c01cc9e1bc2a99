// test-labels: tsan
// The MIDI module's window with its input fed on a thread of its own (the
// MIDI thread) while the test's thread runs the worker's turns, frames and
// the main thread's detections, as the three threads share the mapping
// table, the detect slots and the detect signal. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/midi/midi_client.h"
#include "platform/headless/midi_headless.h"
#include "remote/midi/midi_map.h"
#include "remote/midi/midi_win.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_win_tsan_test {

namespace {

class MidiWinThreads : public window_support::WindowTest {};

TEST_F(MidiWinThreads, InputOnTheMidiThreadMeetsFramesAndDetections) {
  layout_support::UseAppResources();
  MidiMappingSchema();
  MidiMapSetSchema();
  engine_test::ManualHost host;
  platform::headless::FakeMidiSystem system;
  system.PlugSource("Keys Port 1");
  system.PlugDestination("Synth Port 1");
  CMidiClient client("Quorvane", &system);
  window_support::WindowOwner manager;
  CMidiDriver driver(nullptr, &host);
  engine_test::Chain chain(host, driver);
  auto window = std::make_unique<CMidiWin>(&manager, nullptr, &host, &driver);
  for (int i = 0; i < 4; ++i) window->NewMapping();
  window->List().SelectMappings(0, 4);
  ASSERT_EQ(window->ChooseInput("Keys Port 1"), 0);
  ASSERT_EQ(window->ChooseOutput("Synth Port 1"), 0);
  window->SetDetect(true);

  std::atomic<bool> stop{false};
  std::thread midi([&] {
    for (uint8_t i = 0; !stop.load(); ++i) {
      system.Feed("Keys Port 1", {{static_cast<uint8_t>(0xB0 | (i & 15)), static_cast<uint8_t>(i & 127), 64},
                                  {0x90, static_cast<uint8_t>(i & 127), 100}});
    }
  });
  for (int turn = 0; turn < 300; ++turn) {
    {
      LHostLock lock(host);
      chain.source.Send({static_cast<uint8_t>(turn), 10, 20});
    }
    host.Advance(1);
    window->ApplyDetections();
  }
  stop = true;
  midi.join();
  EXPECT_EQ(window->Table().Count(), 4u);
  window.reset();
}

}  // namespace

}  // namespace midi_win_tsan_test
