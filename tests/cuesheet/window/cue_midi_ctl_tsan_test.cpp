// test-labels: tsan
// Notes arrive on the MIDI thread while the main thread hands the reports
// over, changes the channel and replaces the listener: ThreadSanitizer must
// find no race, and every reported note must be one that was played. Real
// time, but nothing here asserts on it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cuesheet/window/cue_midi_ctl.h"
#include "engine/midi/midi_client.h"
#include "platform/headless/midi_headless.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_midi_ctl_tsan_test {

namespace {

struct Heard {
  int chords = 0;
  int notes = 0;
  int strays = 0;
};

void Listen(void* context, int32_t kind, int32_t note, int32_t, int32_t) {
  auto* heard = static_cast<Heard*>(context);
  if (kind == CCsMidiCtlr::kNewChord) ++heard->chords;
  if (kind == CCsMidiCtlr::kNotePressed) (note == 60 || note == 64 || note == 70 ? heard->notes : heard->strays)++;
}

TEST(CsMidiCtlrThreads, NotesWhileTheMainThreadHandsOverAndChangesTheChannel) {
  engine_test::ManualHost host;
  platform::headless::FakeMidiSystem system;
  CMidiClient client("Quorvane", &system);
  system.PlugSource("Keys");
  LHandler root;
  CCsMidiCtlr control(&root, host);
  Heard first;
  Heard second;
  control.SetListener(&first, &Listen);
  ASSERT_TRUE(control.Open({"Keys", "Keys"}));

  std::atomic<bool> stop{false};
  std::atomic<int> fed{0};
  std::thread midi_thread([&] {
    while (!stop.load()) {
      system.Feed("Keys", {{0x90, 60, 100}, {0x90, 64, 90}, {0x80, 60, 0}, {0x90, 64, 0}, {0x91, 70, 1}});
      fed.fetch_add(1);
      std::this_thread::yield();
    }
  });
  // At least 2000 turns, and on until the MIDI thread has played a while
  // (bounded, should it never get the CPU).
  for (int turn = 0; turn < 2000 || (fed.load() < 500 && turn < 2'000'000); ++turn) {
    control.HandOver();
    if (turn % 50 == 0) control.SetChannel(turn % 100 == 0 ? 0 : 1);
    if (turn % 300 == 0) control.SetListener(turn % 600 == 0 ? &first : &second, &Listen);
    std::this_thread::yield();
  }
  stop.store(true);
  midi_thread.join();
  control.Close();
  control.HandOver();
  EXPECT_EQ(first.strays + second.strays, 0);
  EXPECT_GT(first.notes + second.notes, 0);
}

}  // namespace

}  // namespace cue_midi_ctl_tsan_test
