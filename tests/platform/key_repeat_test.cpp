// Key-repeat times: the defaults and the caps that keep a desktop setting
// from stalling a repeating gesture.
#include "platform/key_repeat.h"

#include <gtest/gtest.h>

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

}  // namespace
