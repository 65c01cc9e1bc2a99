// test-labels: realtime
// Waits against the real clock; margins are ten times the expected figure.
#include <chrono>

#include <gtest/gtest.h>

#include "foundation/cond_event.h"

namespace {

TEST(CondEventRealTime, TimedWaitEndsAfterItsInterval) {
  LCondEvent event;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.WaitFor(200));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
}

}  // namespace
