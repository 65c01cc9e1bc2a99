// The headless event loop keeps the event-loop contract (wake timers on the
// injectable clock, watched descriptors, wake-ups, exit and the per-turn
// callback; tests/support/event_loop_suite.h), which the Qt loop keeps too.
#include "platform/headless/headless_loop.h"

#include "tests/support/event_loop_suite.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace headless_loop_test {

namespace {

using platform::headless::HeadlessLoop;

INSTANTIATE_TYPED_TEST_SUITE_P(Headless, EventLoopContract, HeadlessLoop);

}  // namespace

}  // namespace headless_loop_test
