// test-labels: tsan
// The recorder on a real worker: frames arrive and are recorded, played
// back, faded and edited there while the main thread records, plays,
// stops, locates, swaps and edits, and the files' transfers run on pool
// threads. Every shared state is touched under the work lock, so
// ThreadSanitizer must find no race; the recording must survive.
// Real time, but nothing here asserts on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "sequencing/recorder/rec_driver.h"
#include "tests/support/file_support.h"
#include "tests/support/timer_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_driver_tsan_test {

namespace {

struct Sink {
  Sink() : port(this, &Sink::Note) {}
  static void Note(void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
    if (note != CDmxInPort::Note::kArrived) return;
    ++static_cast<Sink*>(context)->frames;
    frame.Complete();
  }
  CDmxInPort port;
  uint64_t frames = 0;  // worker, under the lock
};

TEST(RecDriverThreads, TheMainThreadDrivesWhileTheWorkerRecordsAndPlays) {
  file_test::TempTree cache;
  const char* old = getenv("XDG_CACHE_HOME");
  const std::string old_cache = old ? old : "";
  setenv("XDG_CACHE_HOME", cache.Root().c_str(), 1);

  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  LRunLoopThread worker;
  auto driver = std::make_unique<CRecDriver>(nullptr, &worker, nullptr);
  ASSERT_TRUE(driver->IsReady());
  CDmxOutPort source;
  Sink sink;
  CDmxFrame input;
  {
    LHostLock lock(worker);
    source.Connect(driver->GetInPort());
    driver->GetOutPort()->Connect(&sink.port);
  }
  uint32_t merged = 0;
  driver->AddListener(&merged, [](void* context, uint32_t change) {
    if (change == CRecDriver::kMerged) ++*static_cast<uint32_t*>(context);
  });
  auto pump = [&](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uint32_t level = 0;
    while (std::chrono::steady_clock::now() < until) {
      {
        LHostLock lock(worker);
        if (!input.IsLent()) {
          input.Init();
          input.SetLength(513);
          input[1] = static_cast<uint8_t>(++level);
          input[512] = static_cast<uint8_t>(level * 3);
          source.Send(input);
        }
      }
      worker.DeliverEvents();
      timer_support::RunDueTimers();
      (void)driver->GetLevels(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };

  for (int round = 0; round < 4; ++round) {
    driver->Record();
    pump(300);
    driver->Stop();
    pump(100);
    driver->SetFadeTime(round * 0.1f);
    driver->Rewind();
    driver->Play();
    pump(150);
    driver->Locate(100);
    pump(100);
    driver->SetEditMode(true);
    driver->SetEditLevel(true, 512, 0x1234);
    pump(50);
    driver->SetEditMode(false);
    driver->Stop();
    driver->SwapRecording();
    driver->SwapRecording();
    pump(20);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!driver->IsIdle() && std::chrono::steady_clock::now() < deadline) pump(10);
  EXPECT_TRUE(driver->IsIdle());
  EXPECT_GT(merged, 0u);
  EXPECT_TRUE(driver->HasRecording());
  {
    LHostLock lock(worker);
    source.Detach(driver->GetInPort());
    input.Withdraw();
  }
  driver.reset();
  if (old) {
    setenv("XDG_CACHE_HOME", old_cache.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace

}  // namespace rec_driver_tsan_test
