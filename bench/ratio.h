// Runs the registered benchmarks and prints, after Google Benchmark's own
// table, each named pair as a ratio of their times measured in the same run
// (wall time, or with `cpu` the CPU time Google Benchmark reports: with
// MeasureProcessCPUTime, that of every thread of the process).
// Machines here are shared and noisy: the ratio is the figure to quote.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        m_ns[run.benchmark_name()] = run.GetAdjustedRealTime();
        m_cpu_ns[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name, bool cpu = false) const {
    const auto& times = cpu ? m_cpu_ns : m_ns;
    auto found = times.find(name);
    return found == times.end() ? 0.0 : found->second;
  }

 private:
  std::map<std::string, double> m_ns;
  std::map<std::string, double> m_cpu_ns;
};

// pairs: {measured, baseline, what the ratio means}; `more` prints further
// figures from the same run after the ratios.
inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::vector<std::string>>& pairs, bool cpu = false,
                         const std::function<void(const RatioReporter&)>& more = {}) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (same run):\n");
  for (const auto& pair : pairs) {
    const double measured = reporter.Time(pair[0], cpu);
    const double baseline = reporter.Time(pair[1], cpu);
    if (measured > 0 && baseline > 0) {
      std::printf("  %-60s %8.3f  (%s / %s)\n", pair[2].c_str(), measured / baseline,
                  pair[0].c_str(), pair[1].c_str());
    }
  }
  if (more) more(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
