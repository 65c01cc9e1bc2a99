// The contract of a platform event loop, as a typed test suite that each
// backend's test file instantiates with its loop:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Headless, EventLoopContract, HeadlessLoop);
// A loop type is default-constructible and offers IsValid() and
// NextWakeDelayMs() beside the platform::EventLoop operations.
// Wake timers run on a ManualClock and every turn is run without waiting, so
// nothing here sleeps.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/event_loop.h"
#include "platform/system/wake_timer.h"

template <typename Loop>
class EventLoopContract : public testing::Test {};

TYPED_TEST_SUITE_P(EventLoopContract);

TYPED_TEST_P(EventLoopContract, WakeTimerFiresOnceWhenItsDeadlinePasses) {
  platform::ManualClock clock(5000);
  TypeParam loop;
  ASSERT_TRUE(loop.IsValid());
  int fired = 0;
  auto timer = loop.CreateWakeTimer([&] { ++fired; });
  EXPECT_FALSE(loop.NextWakeDelayMs());
  timer->Arm(50);
  EXPECT_EQ(loop.NextWakeDelayMs(), 50u);
  clock.Advance(49);
  loop.RunOnce(0);
  EXPECT_EQ(fired, 0);
  clock.Advance(1);
  loop.RunOnce(0);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer->IsArmed());
  clock.Advance(1000);
  loop.RunOnce(0);
  EXPECT_EQ(fired, 1);

  timer->Arm(10);
  timer->Disarm();
  clock.Advance(10);
  loop.RunOnce(0);
  EXPECT_EQ(fired, 1);

  // Armed twice for now: one firing.
  timer->Arm(0);
  timer->Arm(0);
  loop.RunOnce(0);
  loop.RunOnce(0);
  EXPECT_EQ(fired, 2);

  timer->Arm(0xFFFFFFFFu);  // the longest delay is 24.8 days
  EXPECT_EQ(loop.NextWakeDelayMs(), platform::WakeTimer::kMaxDelayMs);
}

TYPED_TEST_P(EventLoopContract, DueTimersFireEarliestFirstAndOncePerTurn) {
  platform::ManualClock clock(0);
  TypeParam loop;
  std::vector<std::string> log;
  std::unique_ptr<platform::WakeTimer> late, early, again, doomed;
  late = loop.CreateWakeTimer([&] { log.push_back("late"); });
  early = loop.CreateWakeTimer([&] {
    log.push_back("early");
    doomed.reset();  // an earlier callback may destroy a due timer
  });
  again = loop.CreateWakeTimer([&] {
    log.push_back("again");
    again->Arm(0);  // re-armed for now: fires in the next turn, not this one
  });
  doomed = loop.CreateWakeTimer([&] { log.push_back("doomed"); });
  late->Arm(30);
  early->Arm(100);
  early->Arm(10);  // arming again replaces the earlier deadline
  again->Arm(20);
  doomed->Arm(25);
  clock.Advance(40);
  loop.RunOnce(0);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "again", "late"}));
  loop.RunOnce(0);
  EXPECT_EQ(log.back(), "again");
  EXPECT_EQ(log.size(), 4u);
  again->Disarm();
}

TYPED_TEST_P(EventLoopContract, TimersOutlivingTheLoopTurnInert) {
  platform::ManualClock clock(0);
  std::unique_ptr<platform::WakeTimer> timer;
  {
    TypeParam loop;
    timer = loop.CreateWakeTimer([] {});
  }
  timer->Arm(5);
  EXPECT_FALSE(timer->IsArmed());
}

TYPED_TEST_P(EventLoopContract, WatchedDescriptorsCallBackWhileReady) {
  TypeParam loop;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<short> seen;
  platform::EventLoop::WatchId id = 0;
  id = loop.WatchFd(fds[0], POLLIN, [&](short revents) {
    seen.push_back(revents);
    char byte;
    if (read(fds[0], &byte, 1) == 1 && byte == 'x') loop.UnwatchFd(id);
  });
  EXPECT_EQ(loop.WatchFd(-1, POLLIN, [](short) {}), 0u);
  loop.RunOnce(0);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(write(fds[1], "ax", 2), 2);
  loop.RunOnce(0);
  loop.RunOnce(0);
  loop.RunOnce(0);  // unwatched by its own callback after the 'x'
  EXPECT_EQ(seen, (std::vector<short>{POLLIN, POLLIN}));

  // A descriptor closed while watched is reported once, not every turn.
  seen.clear();
  loop.WatchFd(fds[0], POLLIN, [&](short revents) { seen.push_back(revents); });
  close(fds[0]);
  close(fds[1]);
  loop.RunOnce(0);
  loop.RunOnce(0);
  EXPECT_EQ(seen, (std::vector<short>{POLLNVAL}));
}

// A callback may run a nested turn (a modal step, such as a quit request
// that asks the user): afterwards the outer turn calls no descriptor back
// that is no longer ready.
TYPED_TEST_P(EventLoopContract, NestedTurnInACallbackLeavesNoStaleReadiness) {
  TypeParam loop;
  int first[2];
  int second[2];
  ASSERT_EQ(pipe2(first, O_NONBLOCK), 0);
  ASSERT_EQ(pipe2(second, O_NONBLOCK), 0);
  bool nested = false;
  int drained = 0;
  int called_empty = 0;
  auto drain = [&](int fd) {
    char byte;
    if (read(fd, &byte, 1) == 1) {
      ++drained;
    } else {
      ++called_empty;
    }
  };
  loop.WatchFd(first[0], POLLIN, [&](short) {
    drain(first[0]);
    if (nested) return;
    nested = true;
    loop.RunOnce(0);
    nested = false;
  });
  loop.WatchFd(second[0], POLLIN, [&](short) { drain(second[0]); });
  // Both ready; the nested turn reads the second one empty.
  ASSERT_EQ(write(first[1], "a", 1), 1);
  ASSERT_EQ(write(second[1], "b", 1), 1);
  loop.RunOnce(0);
  loop.RunOnce(0);
  EXPECT_EQ(called_empty, 0);
  EXPECT_EQ(drained, 2);
  for (int fd : {first[0], first[1], second[0], second[1]}) close(fd);
}

TYPED_TEST_P(EventLoopContract, WakeEndsTheWaitAndExitEndsRun) {
  TypeParam loop;
  int turns = 0;
  loop.SetTurnCallback([&] { ++turns; });
  loop.Wake();
  loop.RunOnce(600000);  // woken already: does not wait
  EXPECT_EQ(turns, 1);
  loop.Exit(7);  // asked before Run started: still ends it
  EXPECT_EQ(loop.Run(), 7);
  // The Qt loop ends a turn where it is about to wait, and Run, with the exit
  // already waiting, may not wait at all.
  EXPECT_GE(turns, 1);
  const int turns_before = turns;
  loop.SetTurnCallback({});
  loop.Wake();
  loop.RunOnce(0);
  EXPECT_EQ(turns, turns_before);
}

REGISTER_TYPED_TEST_SUITE_P(EventLoopContract, WakeTimerFiresOnceWhenItsDeadlinePasses,
                            DueTimersFireEarliestFirstAndOncePerTurn, TimersOutlivingTheLoopTurnInert,
                            WatchedDescriptorsCallBackWhileReady,
                            NestedTurnInACallbackLeavesNoStaleReadiness, WakeEndsTheWaitAndExitEndsRun);
