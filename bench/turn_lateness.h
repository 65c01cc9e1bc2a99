// The turn generator's lateness as bench_turn measures it, for the benches
// that run a chain on the real worker thread: each turn's lateness is its
// arrival at a sink at the end of the chain minus its due time (the previous
// arrival + 23 ms).
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "engine/dmx/dmx_io.h"

namespace bench {

constexpr int64_t kTurnPeriodNs = 23'000'000;

inline int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

struct TurnFigures {
  double p50_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
  double frames_per_second = 0;
  int close_turns = 0;  // turns less than 22 ms after the previous one
};

// Gaps of `skip_from_ns` or more (a deliberate stall) are not a turn's
// lateness and are left out.
inline TurnFigures SummariseTurns(const std::vector<int64_t>& arrivals_ns, double seconds,
                                  int64_t skip_from_ns = INT64_MAX) {
  TurnFigures figures;
  std::vector<double> lateness_ms;
  for (size_t i = 1; i < arrivals_ns.size(); ++i) {
    const int64_t gap = arrivals_ns[i] - arrivals_ns[i - 1];
    if (gap < 22'000'000) ++figures.close_turns;
    if (gap >= skip_from_ns) continue;
    lateness_ms.push_back(static_cast<double>(gap - kTurnPeriodNs) / 1e6);
  }
  if (lateness_ms.empty()) return figures;
  std::sort(lateness_ms.begin(), lateness_ms.end());
  const auto at = [&](double q) { return lateness_ms[static_cast<size_t>(q * (lateness_ms.size() - 1))]; };
  figures.p50_ms = at(0.50);
  figures.p99_ms = at(0.99);
  figures.max_ms = lateness_ms.back();
  figures.frames_per_second = static_cast<double>(arrivals_ns.size()) / seconds;
  return figures;
}

// A manual-time benchmark's figures: its time is the p99 lateness, so that
// a ratio of two such benchmarks compares their p99.
inline void ReportTurns(benchmark::State& state, const TurnFigures& figures) {
  state.SetIterationTime(std::max(figures.p99_ms, 0.001) / 1e3);
  state.counters["p50_ms"] = figures.p50_ms;
  state.counters["p99_ms"] = figures.p99_ms;
  state.counters["max_ms"] = figures.max_ms;
  state.counters["fps"] = figures.frames_per_second;
  state.counters["close"] = figures.close_turns;
}

// The end of a chain: notes each frame's arrival (up to the room reserved)
// and sends it home.
struct TimingSink {
  TimingSink()
      : port(this, [](void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
          if (note != CDmxInPort::Note::kArrived) return;
          auto* sink = static_cast<TimingSink*>(context);
          if (sink->arrivals.size() < sink->arrivals.capacity()) sink->arrivals.push_back(NowNs());
          frame.Complete();
        }) {}
  CDmxInPort port;
  std::vector<int64_t> arrivals;
};

}  // namespace bench
