// test-labels: realtime
// Runs Test -> Patch bay -> sink on the real worker thread for one second and
// prints what reached the sink: about 43 frames (one turn every 23 ms), with
// the test level moved by the patch from channel 5 to channel 9.
// Real time: the bounds allow a tenfold margin.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/drivers/patch_driver.h"
#include "engine/drivers/test_pattern_driver.h"
#include "foundation/threads/run_loop_thread.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace turn_gen_realtime_test {

namespace {

constexpr uint8_t kTestLevel = 200;

struct DemoSink {
  DemoSink()
      : port(this, [](void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
          if (note != CDmxInPort::Note::kArrived) return;
          auto* sink = static_cast<DemoSink*>(context);
          ++sink->frames;
          if (frame.Length() > 9 && frame[9] == kTestLevel && frame[5] == 0) ++sink->at_test_level;
          frame.Complete();
        }) {}
  CDmxInPort port;
  uint32_t frames = 0;
  uint32_t at_test_level = 0;
};

// Destroyed under the engine lock: the worker may be sending through it.
struct Flow {
  explicit Flow(LAsyncHost* host) : test(nullptr, host), patch(nullptr, host) {}
  CTestDriver test;
  CPBayDriver patch;
  DemoSink sink;
};

TEST(EngineDemo, TestThroughPatchOnTheWorkerForOneSecond) {
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  auto flow = std::make_unique<Flow>(&worker);
  auto& [test, patch, sink] = *flow;
  {
    LHostLock lock(worker);
    ASSERT_TRUE(test.GetOutPort()->Connect(patch.GetInPort()));
    ASSERT_TRUE(patch.GetOutPort()->Connect(&sink.port));
  }
  const SPatchPair five_to_nine[] = {{5, 9}};
  ASSERT_TRUE(patch.SetPatches(five_to_nine));
  test.SetPattern(512, 5, kTestLevel, 0);

  std::this_thread::sleep_for(std::chrono::milliseconds(990));
  uint32_t frames;
  uint32_t at_test_level;
  {
    LHostLock lock(worker);
    frames = sink.frames;
    at_test_level = sink.at_test_level;
    flow.reset();
  }
  std::printf("frames in 1 s: %u (%u with slot 9 at %u)\n", frames, at_test_level,
              unsigned{kTestLevel});
  EXPECT_GE(frames, 5u);
  EXPECT_LE(frames, 430u);
  EXPECT_GE(at_test_level, 5u);
}

}  // namespace

}  // namespace turn_gen_realtime_test
