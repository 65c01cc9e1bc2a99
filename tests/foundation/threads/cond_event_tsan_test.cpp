// test-labels: tsan
// An event set on one thread and destroyed by its waiter; run under
// ThreadSanitizer, which reports any unguarded access.
#include "foundation/threads/cond_event.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cond_event_tsan_test {

namespace {

// A completion event is often a local of the waiter, gone as soon as its wait
// returns: the thread that set it must be done with it by then.
TEST(RuntimeStress, EventMayBeDestroyedOnceItsWaitReturns) {
  for (int round = 0; round < 200; ++round) {
    auto done = std::make_unique<LCondEvent>();
    std::thread setter([event = done.get()] { event->Set(); });
    done->Wait();
    done.reset();
    setter.join();
  }
}

}  // namespace

}  // namespace cond_event_tsan_test
