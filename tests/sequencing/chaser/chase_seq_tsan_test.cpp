// test-labels: tsan
// The Chaser's window edits the chase set and steers the sequencer on the
// main thread while the worker makes frames from them: structural changes,
// step copies and the sequencer's settings take the engine lock, and the
// fields read without it are atomics, so ThreadSanitizer must find no race.
// Real time, but nothing here asserts on it: the main thread waits for the
// worker's frames instead of guessing how soon a loaded machine runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/dmx/dmx_frame.h"
#include "foundation/threads/async.h"
#include "sequencing/chaser/chase_seq.h"
#include "sequencing/chaser/chase_set.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chase_seq_tsan_test {

namespace {

// The real clock; turns are run by the worker thread below.
class WorkerHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
};

// Waits until the worker has made more than `seen` frames; false after a
// minute without one (a stuck worker fails the test instead of hanging it).
bool AwaitFrameAfter(const std::atomic<uint32_t>& frames, uint32_t seen) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (frames.load() <= seen) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

CDmxFrame& Filled(CDmxFrame& frame, uint8_t level) {
  frame.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t slot = 1; slot <= 512; ++slot) frame[slot] = level;
  return frame;
}

TEST(ChaseSeqThreads, MainThreadEditsWhileTheWorkerMakesFrames) {
  WorkerHost host;
  CChaseSet set(&host);
  CPlomChaseSeq seq(nullptr, &host, set, 3u);
  CDmxFrame step;
  for (uint32_t c = 0; c < 3; ++c) {
    set.InsertChase(c, std::make_unique<CChase>());
    for (uint32_t s = 0; s < 3; ++s) set.InsertStep(c, s, Filled(step, static_cast<uint8_t>(40 * s)));
  }
  seq.SetFixedRate(200.0f);
  seq.SelectChase(0, 0);

  std::atomic<bool> stop{false};
  std::atomic<uint32_t> frames{0};
  std::thread worker([&] {
    CDmxFrame frame;
    while (!stop.load()) {
      {
        LHostLock lock(host);
        seq.Generate(frame, (frames.load() & 1) != 0);
      }
      host.RunTurn();  // the watchdog
      frames.fetch_add(1);
    }
  });

  // Every edit below must meet a running worker, however late the scheduler
  // starts it: wait for its first frame, then for a fresh one every few
  // rounds, so the two threads overlap throughout.
  for (int round = 0; round < 300; ++round) {
    if (round % 25 == 0 && !AwaitFrameAfter(frames, frames.load())) {
      stop = true;
      worker.join();
      FAIL() << "the worker stopped making frames at round " << round;
    }
    const auto chase = static_cast<uint32_t>(round % 3);
    set.SetRate(chase, 1.0f + static_cast<float>(round % 7));
    set.SetFade(chase, static_cast<uint32_t>(round % 101));
    set.SetFadeIn(chase, 0.01f * static_cast<float>(round % 5));
    set.SetFadeOut(chase, 0.02f * static_cast<float>(round % 3));
    set.SetOrder(chase, static_cast<uint32_t>(round % 4));
    set.ReplaceStep(chase, 1, Filled(step, static_cast<uint8_t>(round)));
    if (round % 10 == 0) {
      set.InsertStep(chase, 0, Filled(step, 255));
      set.RemoveStep(chase, 3);
      set.InsertChase(3, std::make_unique<CChase>());
      set.InsertStep(3, 0, step);
      set.RemoveChase(3);
    }
    switch (round % 4) {
      case 0: seq.SelectChase(static_cast<int32_t>(chase), 0); break;
      case 1: seq.SetStep(static_cast<int32_t>(chase), 2); break;
      case 2: seq.SelectChase(CPlomChaseSeq::kChaseMix, 1); break;
      default: seq.SetRelativeRate(0.5f); break;
    }
    (void)seq.CurrentStep(chase);
    (void)seq.Current();
    std::this_thread::yield();
  }
  // One more frame from the final state before the worker stops.
  const bool last_frame = AwaitFrameAfter(frames, frames.load());
  stop = true;
  worker.join();
  EXPECT_TRUE(last_frame);
}

}  // namespace

}  // namespace chase_seq_tsan_test
