// Events from the worker to the main thread.
// An LAsyncEvent posted on the worker is noted on the main thread: its parent
// receives "LAsyncEvent_Note" (origin = the event). Posting an event that is
// already on its way (posted, or handed to the main loop and not yet noted)
// does nothing, so three posts before delivery give one note; a post after
// the note gives another. The host asks the main thread to deliver (the
// worker's delivery eventfd); delivery starts each posted event's own LTimer
// with delay 0, and the main loop's timer run turns its expiry into the note.
// Threads: Post on the worker (or under the host's work lock); the note,
// Cancel and destruction on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/threads/async.h"
#include "foundation/containers/link_list.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/timer.h"

QV_EVENT(LAsyncEvent_Note);

class LAsyncEvent : public LHandler, public SSLink {
 public:
  // `parent` receives "LAsyncEvent_Note" on the main thread.
  LAsyncEvent(LHandler* parent, LAsyncHost* host) noexcept
      : LHandler(parent), m_host(host), m_timer(this) {}
  ~LAsyncEvent() override;

  void Post();
  // Takes back a posted event that has not been noted yet (main thread).
  void Cancel();
  bool IsPending() const noexcept { return m_state.load(std::memory_order_acquire) != State::kIdle; }

  LMessage Handle(const LMessage& in) override;

 private:
  friend class LAsyncHost;
  enum class State : uint8_t { kIdle, kPosted, kDelivering };

  LAsyncHost* const m_host;
  LTimer m_timer;  // main thread: started with delay 0 when the event is delivered
  std::atomic<State> m_state{State::kIdle};
};
