// The key-repeat times the program uses (held keys in number fields, the
// scroll arrows), from the desktop's timing (platform/input_timing.h).
// Delay before the first repeat: the desktop's, else 500 ms, at most 1000 ms.
// Interval between repeats: 1000 / the desktop's rate, else 500 ms, at most
// 500 ms (a very slow setting still repeats). A threshold stored in ticks of
// 1/60 s converts as ticks x 1000 / 60 under the same caps.
// Any thread (the mapping); SystemInputTiming is asked on the main thread.
#pragma once

#include <cstdint>

#include "platform/input_timing.h"

inline constexpr uint32_t kDefaultKeyRepeatDelayMs = 500;
inline constexpr uint32_t kMaxKeyRepeatDelayMs = 1000;
inline constexpr uint32_t kMaxKeyRepeatIntervalMs = 500;

// A threshold in 1/60 s ticks as milliseconds, at most `cap_ms`.
uint32_t KeyThresholdTicksToMs(uint32_t ticks, uint32_t cap_ms) noexcept;

uint32_t KeyRepeatDelayMs(const platform::InputTiming& timing) noexcept;
uint32_t KeyRepeatIntervalMs(const platform::InputTiming& timing) noexcept;
