// The keyboard's repeat times: how long a held key waits before it starts to
// repeat, and the time between repeats. Gestures that repeat while the mouse
// is held (a list scrolling under a drag that left it) follow the same rhythm.
// The backend linked in sets them from the desktop's settings at start-up;
// until then, and in headless builds, they are the defaults below. Tests set
// their own. Both are capped so that a strange desktop setting cannot stall a
// gesture: the delay at kMaxKeyRepeatDelayMs, the interval at
// kMaxKeyRepeatIntervalMs, and neither is below 1 ms.
// Any thread (the values are atomic); set them before the gestures run.
#pragma once

#include <cstdint>

#include "platform/input/input_timing.h"

namespace platform {

constexpr uint32_t kDefaultKeyRepeatDelayMs = 500;
constexpr uint32_t kDefaultKeyRepeatIntervalMs = 33;  // 30 repeats a second, the usual desktop rate
constexpr uint32_t kMaxKeyRepeatDelayMs = 1000;
constexpr uint32_t kMaxKeyRepeatIntervalMs = 500;

// The wait before the first repeat and the time between repeats, in ms.
uint32_t KeyRepeatDelayMs() noexcept;
uint32_t KeyRepeatIntervalMs() noexcept;

// Stores both, each held to [1, its cap].
void SetKeyRepeatTimes(uint32_t delay_ms, uint32_t interval_ms) noexcept;
// Stores both from the desktop's timing: the interval is 1000 / its repeat
// rate, the delay its first-repeat delay; what it does not tell keeps the
// default.
void SetKeyRepeatTimesFrom(const InputTiming& timing) noexcept;

// A threshold kept in ticks of 1/60 s, in ms, held to `cap_ms`.
uint32_t KeyThresholdTicksToMs(uint32_t ticks, uint32_t cap_ms) noexcept;

}  // namespace platform
