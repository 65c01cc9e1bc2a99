// test-labels: tsan
// The Console window on a real worker: the main thread drags the crossfader
// slider back and forth, edits faders and starts and pauses fades while the
// console's driver turns on the worker, the engine notifier's notes come
// back to the main thread and the meters take the levels sent. Every main-thread write the worker reads takes the
// engine lock, so ThreadSanitizer must find no race. Real time, but nothing
// here asserts on it.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "console/window/console_win.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/control_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_win_tsan_test {

namespace {

constexpr uint64_t kTurns = 120;  // about 3 s of the driver's own turns

class ConsoleWinThreads : public window_support::WindowTest {};

TEST_F(ConsoleWinThreads, DraggingTheCrossfaderWhileTheWorkerTurns) {
  layout_support::UseAppResources();
  RegisterSceneSchemas();
  RegisterConsoleStateSchemas();
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  window_support::WindowOwner manager;
  engine_test::CountingSink sink;
  {
    CCslDriver driver(nullptr, &worker);
    {
      LHostLock lock(worker);
      ASSERT_TRUE(driver.GetOutPort()->Connect(&sink.port));
    }
    auto window = std::make_unique<CConsoleWin>(&manager, nullptr, &worker, &driver);
    LRecRef(window->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);  // the crossfader shows
    LRecRef(window->State().Root()).SetU8(nullptr, kCslShowMeters, 1);    // the meters read what is sent
    window->SelectWindow();
    window->CrossfaderFrame().SetDualCrossfader(true);
    window->SetFadeTimes({0.0f, 0.2f, 0.0f, 0.1f, 0.0f});
    auto& slider = control_support::Headless(window->CrossfaderFrame().SliderA());
    auto& sub = control_support::Headless(window->CrossfaderFrame().SliderB());
    for (uint32_t round = 0;; ++round) {
      {
        LHostLock lock(worker);
        if (sink.frames >= kTurns) break;
      }
      const int32_t position = static_cast<int32_t>(round % 257);
      if (round % 50 < 30 && slider.Press()) {
        slider.Drag(position);
        slider.Release();
      }
      if (round % 7 == 0 && sub.Press()) {
        sub.Drag(256 - position);
        sub.Release();
      }
      window->State().SetGroupLevel(nullptr, round % 2, round % 512, static_cast<uint8_t>(round));
      if (round % 50 == 0) window->Go();
      if (round % 50 == 20) window->Go();
      worker.DeliverEvents();
      module_test::RunDueTimers();
      std::this_thread::yield();
    }
    window.reset();
    LHostLock lock(worker);
    driver.GetOutPort()->Detach(&sink.port);
  }
  EXPECT_TRUE(worker.IsRunning());
}

}  // namespace

}  // namespace console_win_tsan_test
