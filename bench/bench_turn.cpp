// The turn generator on the real worker thread, against a bare sleep loop.
// A Test -> Patch bay -> sink chain runs for 10 s: the patch bay's own turns
// pace it (one frame from the test driver, then a turn 23 ms after each frame
// comes home). Each turn's lateness is its arrival at the sink minus the due
// time (the previous arrival + 23 ms). The reference is a bare
// clock_nanosleep loop with the same period, measured in the same run: these
// machines lose the CPU for tens of milliseconds at a time, so the figure to
// read is the difference. Halfway through, the engine lock is held for
// 200 ms (a stall); the generator must not answer it with catch-up turns.
// Goals: 43.5 frames a second; at most 1 ms more than the bare loop at p99;
// no two turns closer than 22 ms.
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/ratio.h"
#include "bench/turn_lateness.h"
#include "engine/drivers/patch_driver.h"
#include "engine/drivers/test_pattern_driver.h"
#include "foundation/threads/run_loop_thread.h"

namespace {

constexpr int64_t kPeriodNs = bench::kTurnPeriodNs;
constexpr int64_t kStallMs = 200;
constexpr int kRunSeconds = 10;

using Figures = bench::TurnFigures;
using bench::NowNs;

Figures g_bare;
Figures g_turns;

void BM_BareSleepLoop(benchmark::State& state) {
  const int seconds = kRunSeconds;
  std::vector<int64_t> wakes;
  wakes.reserve(static_cast<size_t>(seconds) * 50);
  for (auto _ : state) {
    const int64_t end = NowNs() + int64_t{seconds} * 1'000'000'000;
    int64_t previous = NowNs();
    while (previous < end) {
      // Like a turn: due one period after the previous one actually happened.
      const int64_t due = previous + kPeriodNs;
      const timespec until{static_cast<time_t>(due / 1'000'000'000),
                           static_cast<long>(due % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      }
      previous = NowNs();
      wakes.push_back(previous);
    }
    g_bare = bench::SummariseTurns(wakes, seconds);
    bench::ReportTurns(state, g_bare);
  }
}

// Destroyed under the engine lock: the worker may be sending through it.
struct Flow {
  explicit Flow(LAsyncHost* host) : test(nullptr, host), patch(nullptr, host) {}
  CTestDriver test;
  CPBayDriver patch;
  bench::TimingSink sink;
};

void BM_TurnGenerator(benchmark::State& state) {
  const int seconds = kRunSeconds;
  for (auto _ : state) {
    LRunLoopThread worker;
    auto flow = std::make_unique<Flow>(&worker);
    auto& [test, patch, sink] = *flow;
    sink.arrivals.reserve(static_cast<size_t>(seconds) * 100);
    {
      LHostLock lock(worker);
      test.GetOutPort()->Connect(patch.GetInPort());
      patch.GetOutPort()->Connect(&sink.port);
    }
    const SPatchPair five_to_nine[] = {{5, 9}};
    patch.SetPatches(five_to_nine);
    test.SetPattern(512, 5, 255, 0);

    const auto half = std::chrono::milliseconds(seconds * 500);
    std::this_thread::sleep_for(half);
    {
      LHostLock stall(worker);  // the worker cannot run its turns meanwhile
      std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs));
    }
    std::this_thread::sleep_for(half - std::chrono::milliseconds(kStallMs));

    std::vector<int64_t> arrivals;
    {
      LHostLock lock(worker);
      arrivals = sink.arrivals;
      flow.reset();
    }
    // The first frames are the test frame and the wait after its input.
    if (arrivals.size() > 2) arrivals.erase(arrivals.begin(), arrivals.begin() + 2);
    g_turns = bench::SummariseTurns(arrivals, seconds - kStallMs / 1000.0, kStallMs * 1'000'000);
    bench::ReportTurns(state, g_turns);
  }
}

BENCHMARK(BM_BareSleepLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnGenerator)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::RunWithRatios(
      argc, argv,
      {{"BM_TurnGenerator/iterations:1/manual_time", "BM_BareSleepLoop/iterations:1/manual_time",
        "p99 lateness, turn generator vs bare sleep loop"}});
  std::printf("\nLateness against the due time (ms):   p50      p99      max\n");
  std::printf("  bare clock_nanosleep loop      %8.3f %8.3f %8.3f\n", g_bare.p50_ms, g_bare.p99_ms,
              g_bare.max_ms);
  std::printf("  turn generator                 %8.3f %8.3f %8.3f\n", g_turns.p50_ms,
              g_turns.p99_ms, g_turns.max_ms);
  std::printf("  difference                     %8.3f %8.3f          (goal: p99 <= 1 ms)\n",
              g_turns.p50_ms - g_bare.p50_ms, g_turns.p99_ms - g_bare.p99_ms);
  std::printf("Frames per second: %.1f (goal 43.5)\n", g_turns.frames_per_second);
  std::printf("Turns closer than 22 ms, after a %lld ms stall included: %d (goal 0)\n",
              static_cast<long long>(kStallMs), g_turns.close_turns);
  return result;
}
