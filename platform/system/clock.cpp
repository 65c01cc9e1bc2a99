#include "platform/system/clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

std::atomic<ClockSource> g_source{nullptr};
std::atomic<uint64_t> g_manual_ms{0};

uint64_t SystemMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t ManualMs() { return g_manual_ms.load(std::memory_order_relaxed); }

}  // namespace

uint64_t MonotonicMs() {
  ClockSource source = g_source.load(std::memory_order_acquire);
  return source ? source() : SystemMs();
}

void SetClockSourceForTesting(ClockSource source) {
  g_source.store(source, std::memory_order_release);
}

ManualClock::ManualClock(uint64_t start_ms) {
  g_manual_ms.store(start_ms);
  SetClockSourceForTesting(&ManualMs);
}

ManualClock::~ManualClock() { SetClockSourceForTesting(nullptr); }

void ManualClock::Advance(uint64_t ms) { g_manual_ms.fetch_add(ms); }
void ManualClock::Set(uint64_t ms) { g_manual_ms.store(ms); }
uint64_t ManualClock::Now() const { return g_manual_ms.load(); }

}  // namespace platform
