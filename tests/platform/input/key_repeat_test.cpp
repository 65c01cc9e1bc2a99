// Key-repeat times: the defaults and the caps that keep a desktop setting
// from stalling a repeating gesture.
#include "platform/input/key_repeat.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace key_repeat_test {

namespace {

TEST(KeyRepeat, TimesStartAtTheDefaultsAndAreHeldToTheirCaps) {
  EXPECT_EQ(platform::KeyRepeatDelayMs(), 500u);
  EXPECT_EQ(platform::KeyRepeatIntervalMs(), platform::kDefaultKeyRepeatIntervalMs);

  struct Case {
    uint32_t delay_ms;
    uint32_t interval_ms;
    uint32_t expected_delay_ms;
    uint32_t expected_interval_ms;
  };
  const Case kCases[] = {
      {250, 40, 250, 40},
      {1500, 900, 1000, 500},  // above the caps
      {1000, 500, 1000, 500},  // at the caps
      {0, 0, 1, 1},            // a zero interval would restart a timer in every turn
  };
  for (const Case& c : kCases) {
    platform::SetKeyRepeatTimes(c.delay_ms, c.interval_ms);
    EXPECT_EQ(platform::KeyRepeatDelayMs(), c.expected_delay_ms) << c.delay_ms;
    EXPECT_EQ(platform::KeyRepeatIntervalMs(), c.expected_interval_ms) << c.interval_ms;
  }
  platform::SetKeyRepeatTimes(platform::kDefaultKeyRepeatDelayMs, platform::kDefaultKeyRepeatIntervalMs);
}

TEST(KeyRepeat, DesktopTimingSetsBothTimes) {
  struct Case {
    const char* what;
    platform::InputTiming timing;
    uint32_t delay_ms;
    uint32_t interval_ms;
  };
  const Case kCases[] = {
      {"nothing told keeps the defaults", {}, 500, platform::kDefaultKeyRepeatIntervalMs},
      {"25 repeats a second", {.key_repeat_rate = 25}, 500, 40},
      {"one repeat a second is held to 500 ms", {.key_repeat_rate = 1}, 500, 500},
      {"a long delay is held to 1000 ms", {.key_repeat_delay_ms = 1500}, 1000, platform::kDefaultKeyRepeatIntervalMs},
      {"a short delay is kept", {.key_repeat_rate = 50, .key_repeat_delay_ms = 250}, 250, 20},
  };
  for (const Case& c : kCases) {
    platform::SetKeyRepeatTimesFrom(c.timing);
    EXPECT_EQ(platform::KeyRepeatDelayMs(), c.delay_ms) << c.what;
    EXPECT_EQ(platform::KeyRepeatIntervalMs(), c.interval_ms) << c.what;
  }
  platform::SetKeyRepeatTimes(platform::kDefaultKeyRepeatDelayMs, platform::kDefaultKeyRepeatIntervalMs);
}

TEST(KeyRepeat, TickThresholdsConvertUnderTheirCaps) {
  EXPECT_EQ(platform::KeyThresholdTicksToMs(90, platform::kMaxKeyRepeatDelayMs), 1000u);  // 1500 capped
  EXPECT_EQ(platform::KeyThresholdTicksToMs(30, platform::kMaxKeyRepeatDelayMs), 500u);
  EXPECT_EQ(platform::KeyThresholdTicksToMs(6, platform::kMaxKeyRepeatIntervalMs), 100u);
  EXPECT_EQ(platform::KeyThresholdTicksToMs(0xFFFFFFFFu, platform::kMaxKeyRepeatDelayMs), 1000u);
}

}  // namespace

}  // namespace key_repeat_test
