#include "platform/input/key_repeat.h"

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

std::atomic<uint32_t> g_delay_ms{kDefaultKeyRepeatDelayMs};
std::atomic<uint32_t> g_interval_ms{kDefaultKeyRepeatIntervalMs};

}  // namespace

uint32_t KeyRepeatDelayMs() noexcept { return g_delay_ms.load(std::memory_order_relaxed); }

uint32_t KeyRepeatIntervalMs() noexcept { return g_interval_ms.load(std::memory_order_relaxed); }

void SetKeyRepeatTimes(uint32_t delay_ms, uint32_t interval_ms) noexcept {
  g_delay_ms.store(std::clamp<uint32_t>(delay_ms, 1, kMaxKeyRepeatDelayMs), std::memory_order_relaxed);
  g_interval_ms.store(std::clamp<uint32_t>(interval_ms, 1, kMaxKeyRepeatIntervalMs),
                      std::memory_order_relaxed);
}

void SetKeyRepeatTimesFrom(const InputTiming& timing) noexcept {
  const uint32_t delay_ms = timing.key_repeat_delay_ms != 0 ? timing.key_repeat_delay_ms : kDefaultKeyRepeatDelayMs;
  const uint32_t interval_ms =
      timing.key_repeat_rate != 0 ? 1000 / timing.key_repeat_rate : kDefaultKeyRepeatIntervalMs;
  SetKeyRepeatTimes(delay_ms, interval_ms);
}

uint32_t KeyThresholdTicksToMs(uint32_t ticks, uint32_t cap_ms) noexcept {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{ticks} * 1000 / 60, cap_ms));
}

}  // namespace platform
