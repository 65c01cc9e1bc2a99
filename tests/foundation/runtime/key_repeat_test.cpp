// Key-repeat times from the desktop's timing, and from stored tick
// thresholds, under their caps.
#include "foundation/runtime/key_repeat.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyRepeat, TickThresholdsConvertUnderTheirCaps) {
  // Sixty ticks make a second: 90 ticks are 90 * 1000 / 60 = 1500 ms, 30 are 500 and 6 are 100.
  EXPECT_EQ(KeyThresholdTicksToMs(90, kMaxKeyRepeatDelayMs), 1000u);  // 1500 ms capped
  EXPECT_EQ(KeyThresholdTicksToMs(30, kMaxKeyRepeatDelayMs), 500u);
  EXPECT_EQ(KeyThresholdTicksToMs(6, kMaxKeyRepeatIntervalMs), 100u);
  EXPECT_EQ(KeyThresholdTicksToMs(90, kMaxKeyRepeatIntervalMs), 500u);
  // Multiplying this count by 1000 does not fit in 32 bits; a wrapped product could slip under the
  // cap.
  EXPECT_EQ(KeyThresholdTicksToMs(0xFFFFFFFFu, kMaxKeyRepeatDelayMs), 1000u);  // no overflow
}

TEST(KeyRepeat, DesktopTimingGivesDelayAndInterval) {
  struct Case {
    const char* what;
    platform::InputTiming timing;
    uint32_t delay_ms;
    uint32_t interval_ms;
  };
  // The interval is 1000 divided by the rate, rounded down: 30 gives 33 and 25 gives 40. Rate 1
  // would give 1000, above the 500 cap. Delay and interval fall back to 500 independently.
  const Case kCases[] = {
      {"nothing told", {}, 500, 500},
      {"30 repeats a second", {.key_repeat_rate = 30}, 500, 33},
      {"one repeat a second is held to 500 ms", {.key_repeat_rate = 1}, 500, 500},
      {"a long delay is held to 1000 ms", {.key_repeat_rate = 25, .key_repeat_delay_ms = 1500}, 1000, 40},
      {"a short delay is kept", {.key_repeat_delay_ms = 250}, 250, 500},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(KeyRepeatDelayMs(c.timing), c.delay_ms) << c.what;
    EXPECT_EQ(KeyRepeatIntervalMs(c.timing), c.interval_ms) << c.what;
  }
}

}  // namespace
