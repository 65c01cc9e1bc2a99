// test-labels: tsan
// The cue sheet player on a real worker: the transport ticks there while the
// main thread starts, stops and locates it and runs the firing passes. The
// transport's state is touched under the work lock, so ThreadSanitizer must
// find no race. Real time, but nothing here asserts on it beyond cues firing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#include "cuesheet/playback/cue_sheet_player.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/timer_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_player_tsan_test {

namespace {

TEST(CueSheetPlayerThreads, TheMainThreadStartsStopsAndLocatesWhileTheWorkerTicks) {
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  LRunLoopThread worker;
  CCueVectorList list;
  for (int32_t time = 0; time < 2000; time += 20) {
    CCueVectorList::SCue cue;
    cue.time = time;
    list.cues.push_back(std::move(cue));
  }
  CCueSheetPlayer player(nullptr, &worker, nullptr, &list, nullptr);
  uint32_t fired = 0;
  player.SetFireObserver(&fired, [](void* context, size_t) { ++*static_cast<uint32_t*>(context); });
  player.SetTimeMode(true);

  // The main thread's turns: the worker's events, then its own timers.
  auto pump = [&](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      worker.DeliverEvents();
      timer_support::RunDueTimers();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };

  for (int round = 0; round < 6; ++round) {
    player.LocateTransport(0);
    player.StartTransport();
    pump(120);
    player.LocateTransport(1000);  // stops; started again below while ticks may still be queued
    player.StartTransport();
    pump(60);
    player.StopTransport();
    pump(10);
  }
  EXPECT_GT(fired, 0u);
  EXPECT_FALSE(player.IsRunning());
}

}  // namespace

}  // namespace cue_sheet_player_tsan_test
