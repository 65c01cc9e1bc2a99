/*
 * Checks how the two reset kinds of LCondEvent treat a set event after a wait, and that a set on
 * one thread releases a wait on another.
 */
#include "foundation/threads/cond_event.h"

#include <gtest/gtest.h>

#include "foundation/threads/thread.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cond_event_test {

namespace {

TEST(CondEvent, WaitForZeroAnswersAtOnceAndResetsByKind) {
  struct Case {
    LCondEvent::Reset reset;
    bool set_first;
    bool answer;
    bool set_after;
  };
  const Case cases[] = {
      {LCondEvent::Reset::kAuto, false, false, false},
      {LCondEvent::Reset::kAuto, true, true, false},
      {LCondEvent::Reset::kManual, false, false, false},
      {LCondEvent::Reset::kManual, true, true, true},
  };
  for (const Case& c : cases) {
    LCondEvent event(c.reset);
    if (c.set_first) event.Set();
    // A successful wait uses up an auto event's set but leaves a manual one set, hence the
    // differing set_after values.
    EXPECT_EQ(event.WaitFor(0), c.answer);
    EXPECT_EQ(event.IsSet(), c.set_after);
  }
}

TEST(CondEvent, SetOnAnotherThreadEndsAWait) {
  LCondEvent ready;
  LCondEvent answer;
  LThread thread;
  ASSERT_TRUE(thread.Start([&] {
    ready.Wait();
    answer.Set();
  }));
  // May run before the thread reaches its wait; the event stays set until then, so nothing is
  // lost.
  ready.Set();
  answer.Wait();
  thread.Join();
  EXPECT_FALSE(answer.IsSet());
}

}  // namespace

}  // namespace cond_event_test
