// The console's computation on the real worker, in a driver chain as a flow
// runs it: Test driver -> console driver (the output computation) -> sink.
// A timed fade 0 -> 255 over 1 s on channel 1 reaches the sink as a rising
// ramp of about 43 frames. Real time: the bounds allow ten times the fade.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/drivers/paced_drivers.h"
#include "engine/drivers/test_pattern_driver.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/console_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_output_realtime_test {

namespace {

using console_test::ConsoleEngine;

// Records slot 1 of every frame (worker thread, under the work lock).
struct SlotSink {
  SlotSink()
      : port(this, [](void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
          if (note != CDmxInPort::Note::kArrived) return;
          static_cast<SlotSink*>(context)->levels.push_back(frame.Length() > 1 ? frame[1] : 0);
          frame.Complete();
        }) {}
  CDmxInPort port;
  std::vector<uint8_t> levels;
};

TEST(ConsoleRealTime, ATimedFadeReachesTheWireAsARisingRamp) {
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  ConsoleEngine console(&worker);
  LRecRef(console.state.Root()).SetU8(nullptr, kCslAllModes, 1);
  console.output.SetXfadePositions(0, 0, false);
  CTestDriver test(nullptr, &worker);
  CCslDriver driver(nullptr, &worker);
  SlotSink sink;
  {
    LHostLock lock(worker);
    ASSERT_TRUE(test.GetOutPort()->Connect(driver.GetInPort()));
    ASSERT_TRUE(driver.GetOutPort()->Connect(&sink.port));
  }
  driver.SetCallback(&console.output, &CCslOutput::Compute);
  test.SetPattern(512, 2, 9, 0);  // one input frame; the console's own turns follow

  CDmxFrame scene;
  scene.SetLength(2);
  scene[1] = 255;
  console.fader.SetUpFade(1.0f);
  size_t before = 0;
  {
    LHostLock lock(worker);
    before = sink.levels.size();
    console.output.StartCrossfade(0, &scene);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      LHostLock lock(worker);
      if (sink.levels.size() > before && sink.levels.back() == 255) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the fade did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::vector<uint8_t> ramp;
  {
    LHostLock lock(worker);
    ramp.assign(sink.levels.begin() + static_cast<std::ptrdiff_t>(before), sink.levels.end());
  }
  driver.SetCallback(nullptr, nullptr);
  for (size_t i = 1; i < ramp.size(); ++i) ASSERT_GE(ramp[i], ramp[i - 1]) << i;
  // One frame a 23 ms turn: 44 at the ideal pace, fewer when the worker is late.
  EXPECT_GE(ramp.size(), 5u);
  EXPECT_LE(ramp.size(), 60u);
  EXPECT_LT(ramp.front(), 64);
  LHostLock lock(worker);
  driver.GetOutPort()->Detach(&sink.port);
  test.GetOutPort()->Detach(driver.GetInPort());
}

}  // namespace

}  // namespace console_output_realtime_test
