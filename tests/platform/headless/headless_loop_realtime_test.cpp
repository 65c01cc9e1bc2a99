// test-labels: realtime
// The headless loop on the system clock: a wake timer really ends the wait
// through the timerfd, and never before its delay (a 10x margin above).
#include <gtest/gtest.h>

#include <chrono>

#include "platform/headless/headless_loop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace headless_loop_realtime_test {

namespace {

TEST(HeadlessLoopRealtime, ArmedWakeTimerEndsTheWait) {
  platform::headless::HeadlessLoop loop;
  constexpr uint32_t kDelayMs = 100;
  auto timer = loop.CreateWakeTimer([&] { loop.Exit(3); });
  const auto start = std::chrono::steady_clock::now();
  timer->Arm(kDelayMs);
  EXPECT_EQ(loop.Run(), 3);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(kDelayMs));
  EXPECT_LT(waited, std::chrono::milliseconds(kDelayMs * 10));
}

}  // namespace

}  // namespace headless_loop_realtime_test
