#include "platform/key_repeat.h"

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

}  // namespace platform
