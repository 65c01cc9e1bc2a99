// test-labels: realtime
// Checks against the real clock. Margins are ten times the expected figure
// where the check allows one.
#include "foundation/threads/cond_event.h"

#include <chrono>

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cond_event_realtime_test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(CondEventRealTime, TimedWaitEndsAfterItsInterval) {
  LCondEvent event;
  const auto start = Clock::now();
  EXPECT_FALSE(event.WaitFor(200));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, milliseconds(200));
  EXPECT_LT(waited, milliseconds(2000));
}

}  // namespace

}  // namespace cond_event_realtime_test
