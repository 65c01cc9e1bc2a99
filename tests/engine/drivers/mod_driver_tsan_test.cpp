// test-labels: tsan
// The module side changes its drivers from the main thread while the worker
// runs the chain: every setter takes the engine lock, so ThreadSanitizer must
// find no race. Real time, but nothing here asserts on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/drivers/blackout_driver.h"
#include "engine/drivers/net_driver.h"
#include "engine/drivers/paced_drivers.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/drivers/patch_driver.h"
#include "engine/drivers/regulator_driver.h"
#include "engine/drivers/test_pattern_driver.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mod_driver_tsan_test {

namespace {

using engine_test::CountingSink;

// The drivers of one flow; destroyed under the engine lock, as the module
// manager does, because the worker may be sending through them.
struct Flow {
  explicit Flow(LAsyncHost* host)
      : test(nullptr, host),
        patch(nullptr, host),
        attenuator(nullptr, host),
        blackout(nullptr, host),
        monitor(nullptr, host),
        console(nullptr, host),
        regulator(nullptr, host),
        network(nullptr, host) {}
  CTestDriver test;
  CPBayDriver patch;
  CAttDriver attenuator;
  CBkoDriver blackout;
  CMonDriver monitor;
  CCslDriver console;
  CRegDriver regulator;
  CNetDriver network;
  CountingSink sink;
};

TEST(EngineThreads, SettersFromTheMainThreadWhileTheWorkerRuns) {
  LRunLoopThread worker;
  ASSERT_TRUE(worker.IsRunning());
  auto flow = std::make_unique<Flow>(&worker);
  auto& [test, patch, attenuator, blackout, monitor, console, regulator, network, sink] = *flow;
  CModDriver* const chain[] = {&test,    &patch,   &attenuator, &blackout,
                               &monitor, &console, &regulator,  &network};
  {
    LHostLock lock(worker);
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
      ASSERT_TRUE(chain[i]->GetOutPort()->Connect(chain[i + 1]->GetInPort()));
    }
    ASSERT_TRUE(network.GetOutPort()->Connect(&sink.port));
  }
  std::atomic<uint32_t> seen{0};
  ASSERT_TRUE(monitor.AddListener({&seen, [](void* context, CDmxFrame&) {
                                     static_cast<std::atomic<uint32_t>*>(context)->fetch_add(1);
                                   }}));
  test.SetPattern(512, 1, 255, 200);

  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  for (uint32_t round = 0; std::chrono::steady_clock::now() < end; ++round) {
    const SPatchPair patches[] = {{static_cast<uint16_t>(1 + round % 512), 9}};
    patch.SetPatches(patches);
    patch.SetHighlight(round % 2 == 0, static_cast<uint16_t>(round % 20));
    attenuator.SetGain(round % 512, static_cast<uint16_t>(round));
    blackout.SetActive(round % 3 == 0);
    blackout.SetFadeTime(0.05f);
    console.SetHold(round % 5 == 0);
    regulator.SetRate(round % 50);
    network.SetMode(static_cast<CNetDriver::Mode>(round % 4));
    {
      LHostLock lock(worker);
      const uint8_t received[] = {0, static_cast<uint8_t>(round)};
      network.PutReceived(received);
    }
    test.SetPattern(512, 1 + round % 512, round % 256, 100 + round % 100);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  LHostLock lock(worker);
  EXPECT_GT(sink.frames, 0u);
  EXPECT_GT(seen.load(), 0u);
  flow.reset();
}

}  // namespace

}  // namespace mod_driver_tsan_test
