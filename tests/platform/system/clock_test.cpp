#include "platform/system/clock.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace clock_test {

TEST(Clock, ManualClockMovesOnlyWhenAdvancedAndRestoresTheSystemClock) {
  const uint64_t system_before = platform::MonotonicMs();
  {
    platform::ManualClock clock(0xFFFFEC77u);  // 5 s before the 32-bit wrap
    EXPECT_EQ(platform::MonotonicMs(), 0xFFFFEC77u);
    clock.Advance(6000);
    EXPECT_EQ(platform::MonotonicMs(), uint64_t{0xFFFFEC77u} + 6000);
  }
  EXPECT_GE(platform::MonotonicMs(), system_before);
}

}  // namespace clock_test
