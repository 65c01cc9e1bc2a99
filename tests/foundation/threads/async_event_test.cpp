/*
 * Follows LAsyncEvent from a post to the note its handler receives on the main thread. Two tests
 * use a CountingHost and call DeliverEvents by hand, which fixes the moment of delivery; the last
 * uses a real worker thread and turns the headless loop until the note arrives. Posts made before
 * a delivery merge into one note.
 */
#include "foundation/threads/async_event.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/runtime/main_loop.h"
#include "foundation/threads/async.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/async_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace async_event_test {

namespace {

using async_test::CountingHost;
using async_test::Recorder;

// Events for the main thread, with the main loop on the headless backend.
struct MainRig {
  // Members are built in this order and destroyed in reverse, so the root handler and the loop
  // outlive main_loop, which is constructed from them.
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
};

TEST(AsyncEvent, PostsBeforeDeliveryGiveOneNoteAndAPostAfterItAnother) {
  MainRig rig;
  CountingHost host;
  Recorder recorder;
  LAsyncEvent event(&recorder, &host);
  {
    // Posting works with the work lock held, as here, and without it, as further down.
    LHostLock lock(host);
    event.Post();
    event.Post();
    event.Post();
  }
  EXPECT_EQ(host.delivery_requests, 1);
  host.DeliverEvents();
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&event}));
  EXPECT_FALSE(event.IsPending());
  event.Post();
  host.DeliverEvents();
  EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST(AsyncEvent, CancelledEventIsNotNotedAndCanBePostedAgain) {
  MainRig rig;
  CountingHost host;
  Recorder recorder;
  LAsyncEvent event(&recorder, &host);
  event.Post();
  event.Cancel();
  host.DeliverEvents();
  EXPECT_TRUE(recorder.seen.empty());
  event.Post();
  EXPECT_TRUE(event.IsPending());
  host.DeliverEvents();
  EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(AsyncEvent, WorkerEventReachesTheMainThreadThroughItsLoop) {
  MainRig rig;
  LRunLoopThread worker(&rig.events);
  Recorder on_main;
  LAsyncEvent event(&on_main, &worker);
  Recorder on_worker;
  on_worker.on_message = [&](const LMessage&) { event.Post(); };
  LAsyncSignal signal(&on_worker, &worker);
  const std::thread::id main_id = std::this_thread::get_id();
  std::thread::id noted_on;
  on_main.on_message = [&](const LMessage&) { noted_on = std::this_thread::get_id(); };
  // Both handlers are set before this post, since the worker may run its own at once and post the
  // event from there.
  signal.Post();
  // The limit on turns lets a lost event fail the checks below instead of looping forever.
  for (int turn = 0; turn < 100 && on_main.seen.empty(); ++turn) rig.events.RunOnce(1000);
  EXPECT_EQ(on_main.seen, (std::vector<LHandler*>{&event}));
  EXPECT_EQ(noted_on, main_id);
  worker.DisconnectMainLoop();
}

}  // namespace

}  // namespace async_event_test
