// The Qt event loop keeps the event-loop contract of the headless loop
// (tests/support/event_loop_suite.h): wake timers on the injectable clock,
// watched descriptors, wake-ups, exit and the per-turn callback.
#include "platform/qt/qt_event_loop.h"

#include "tests/support/event_loop_suite.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace qt_event_loop_offscreen_test {

namespace {

using platform::qt::QtEventLoop;

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, EventLoopContract, QtEventLoop);

}  // namespace

}  // namespace qt_event_loop_offscreen_test
