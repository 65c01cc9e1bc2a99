// A host for the asynchronous-signal tests whose turns the test runs itself,
// and a handler that records the signals, timers and events reaching it.
#pragma once

#include <functional>
#include <vector>

#include "foundation/runtime/message.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"

namespace async_test {

// A host whose turns the test runs itself, on its own thread.
class ManualHost final : public LAsyncHost {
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
