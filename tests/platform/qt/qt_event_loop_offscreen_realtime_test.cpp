// The Qt loop on the system clock: an armed wake timer really ends Run, and
// RunOnce waits no longer than asked, never before the delays (a 10x margin
// above).
#include <gtest/gtest.h>

#include <chrono>

#include "platform/qt/qt_event_loop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace qt_event_loop_offscreen_realtime_test {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr uint32_t kDelayMs = 100;

TEST(QtEventLoopRealtime, ArmedWakeTimerEndsRun) {
  platform::qt::QtEventLoop loop;
  auto timer = loop.CreateWakeTimer([&] { loop.Exit(3); });
  const auto start = steady_clock::now();
  timer->Arm(kDelayMs);
  EXPECT_EQ(loop.Run(), 3);
  const auto waited = steady_clock::now() - start;
  EXPECT_GE(waited, milliseconds(kDelayMs));
  EXPECT_LT(waited, milliseconds(kDelayMs * 10));
}

TEST(QtEventLoopRealtime, RunOnceWaitsAtMostItsBound) {
  platform::qt::QtEventLoop loop;
  const auto start = steady_clock::now();
  // Events may end the wait early; nothing is pending here but Qt's own.
  while (steady_clock::now() - start < milliseconds(kDelayMs)) loop.RunOnce(kDelayMs);
  EXPECT_LT(steady_clock::now() - start, milliseconds(kDelayMs * 10));
}

}  // namespace

}  // namespace qt_event_loop_offscreen_realtime_test
