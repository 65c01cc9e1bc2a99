// Waiting for work that finishes off the test's thread (file transfers on
// pool threads and their completions) without moving the injected clock.
// The test's thread only.
#pragma once

#include <chrono>
#include <thread>

#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"

namespace settle_support {

// Runs the host's turns, the main thread's events and the due timers until
// `idle()` answers true; false when that has not happened within 30 s.
template <typename Idle>
bool SettleUntil(engine_test::ManualHost& host, Idle idle) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    host.RunTurn();
    host.DeliverEvents();
    timer_support::RunDueTimers();
    if (idle()) return true;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace settle_support
