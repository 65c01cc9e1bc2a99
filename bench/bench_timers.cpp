// 10,000 main-thread timers scheduled and expired, against a std::multimap
// schedule doing the same work in the same run: once with delays in start
// order (the usual case: each new timer is due after the others) and once in
// random order. Expiry sends each timer's message to its owner in both.
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/ratio.h"
#include "foundation/runtime/timer.h"
#include "platform/system/clock.h"

namespace {

constexpr uint32_t kTimers = 10000;
constexpr uint64_t kStartMs = 1000;

class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LTimer_Expire)) {
      ++expired;
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  LTimer timer{this};
  uint64_t expired = 0;
};

std::vector<uint32_t> Delays(bool random) {
  std::vector<uint32_t> delays(kTimers);
  std::mt19937 generator(12345);
  for (uint32_t i = 0; i < kTimers; ++i) delays[i] = random ? generator() % kTimers : i;
  return delays;
}

void RunLTimers(benchmark::State& state, bool random) {
  const std::vector<uint32_t> delays = Delays(random);
  std::vector<std::unique_ptr<Owner>> owners;
  for (uint32_t i = 0; i < kTimers; ++i) owners.push_back(std::make_unique<Owner>());
  platform::ManualClock clock(kStartMs);
  for (auto _ : state) {
    clock.Set(kStartMs);
    for (uint32_t i = 0; i < kTimers; ++i) owners[i]->timer.Start(delays[i]);
    clock.Advance(kTimers);
    const LTimerRun run = LTimerRun::Begin();
    for (LMessage m = LTimer::NextDue(run, nullptr, nullptr, true); !m.IsEmpty();
         m = LTimer::NextDue(run, nullptr, nullptr, true)) {
      m.Send();
    }
  }
  benchmark::DoNotOptimize(owners.front()->expired);
  state.SetItemsProcessed(state.iterations() * kTimers);
}

void RunMultimap(benchmark::State& state, bool random) {
  const std::vector<uint32_t> delays = Delays(random);
  std::vector<std::unique_ptr<Owner>> owners;
  for (uint32_t i = 0; i < kTimers; ++i) owners.push_back(std::make_unique<Owner>());
  platform::ManualClock clock(kStartMs);
  for (auto _ : state) {
    clock.Set(kStartMs);
    std::multimap<uint64_t, Owner*> schedule;
    for (uint32_t i = 0; i < kTimers; ++i) {
      schedule.emplace(platform::MonotonicMs() + delays[i], owners[i].get());
    }
    clock.Advance(kTimers);
    const uint64_t now = platform::MonotonicMs();
    while (!schedule.empty() && schedule.begin()->first <= now) {
      Owner* owner = schedule.begin()->second;
      schedule.erase(schedule.begin());
      LMessage(LTimer_Expire, &owner->timer, owner).Send();
    }
  }
  benchmark::DoNotOptimize(owners.front()->expired);
  state.SetItemsProcessed(state.iterations() * kTimers);
}

void LTimerInOrder(benchmark::State& state) { RunLTimers(state, false); }
void MultimapInOrder(benchmark::State& state) { RunMultimap(state, false); }
void LTimerRandomOrder(benchmark::State& state) { RunLTimers(state, true); }
void MultimapRandomOrder(benchmark::State& state) { RunMultimap(state, true); }
BENCHMARK(LTimerInOrder);
BENCHMARK(MultimapInOrder);
BENCHMARK(LTimerRandomOrder);
BENCHMARK(MultimapRandomOrder);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {
          {"LTimerInOrder", "MultimapInOrder", "10,000 timers in start order / std::multimap"},
          {"LTimerRandomOrder", "MultimapRandomOrder",
           "10,000 timers in random order / std::multimap"},
      });
}
