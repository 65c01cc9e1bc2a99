#include "foundation/runtime/key_repeat.h"

#include <algorithm>

uint32_t KeyThresholdTicksToMs(uint32_t ticks, uint32_t cap_ms) noexcept {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{ticks} * 1000 / 60, cap_ms));
}

uint32_t KeyRepeatDelayMs(const platform::InputTiming& timing) noexcept {
  if (timing.key_repeat_delay_ms == 0) return kDefaultKeyRepeatDelayMs;
  return std::min(timing.key_repeat_delay_ms, kMaxKeyRepeatDelayMs);
}

uint32_t KeyRepeatIntervalMs(const platform::InputTiming& timing) noexcept {
  if (timing.key_repeat_rate == 0) return kMaxKeyRepeatIntervalMs;
  return std::min(1000 / timing.key_repeat_rate, kMaxKeyRepeatIntervalMs);
}
