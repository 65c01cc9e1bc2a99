// A stand-in for the worker thread, for tests of engine drivers, windows and
// modules that use the worker's timers and signals: the test itself runs the
// host's turns, one per millisecond of an injected manual clock.
// The test's thread only.
#pragma once

#include <cstdint>

#include "foundation/threads/async.h"
#include "platform/system/clock.h"

namespace engine_test {

// An asynchronous host whose time moves only when the test advances it. Each
// Advance runs one host turn per millisecond, as the worker would.
class ManualHost final : public LAsyncHost {
 public:
  // Starts just before the 32-bit tick wraps, so every timing test crosses it.
  explicit ManualHost(uint64_t start_ms = 0xFFFFFFFFull - 300) : m_clock(start_ms) {}

  void Wake() override {}
  void RequestMainDelivery() override {}

  void Advance(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      m_clock.Advance(1);
      RunTurn();
    }
  }
  // Time passes without the host running (the worker lost the CPU).
  void Stall(uint32_t ms) { m_clock.Advance(ms); }

 private:
  platform::ManualClock m_clock;
};

}  // namespace engine_test
