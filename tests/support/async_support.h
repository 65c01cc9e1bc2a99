// For the tests of asynchronous signals, timers and events: a host whose
// turns the test runs itself and which counts its wake-ups and delivery
// requests (engine_test::ManualHost in manual_host.h instead runs turns on a
// manual clock), and a handler that records what reaches it.
// Threads: a CountingHost on the test's thread; a Recorder on the thread that
// delivers to it (a test reads it there or under the host's work lock).
#pragma once

#include <functional>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"

namespace async_test {

// A host whose turns the test runs itself, on its own thread; it counts
// the wake-ups and delivery requests it receives.
class CountingHost final : public LAsyncHost {
 public:
  void Wake() override { ++wakes; }
  void RequestMainDelivery() override { ++delivery_requests; }
  int wakes = 0;
  int delivery_requests = 0;
};

// Records what reaches it, and may act from inside a handler.
class Recorder : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(LAsyncSignal_X) || in.Is(LAsyncTimer_Expire) || in.Is(LAsyncEvent_Note) ||
        in.Is("Test_Done")) {
      seen.push_back(in.Origin());
      if (on_message) on_message(in);
      return LMessage::Empty();
    }
    return LHandler::Handle(in);
  }
  std::vector<LHandler*> seen;
  std::function<void(const LMessage&)> on_message;
};

}  // namespace async_test
