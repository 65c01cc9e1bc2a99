#include "foundation/threads/async.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "tests/support/async_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace async_test {

namespace {

using async_test::CountingHost;
using async_test::Recorder;

TEST(AsyncSignal, RepeatedPostsBeforeATurnGiveOneDelivery) {
  CountingHost host;
  Recorder recorder;
  LAsyncSignal signal(&recorder, &host);
  signal.Post();
  signal.Post();
  EXPECT_TRUE(signal.IsQueued());
  EXPECT_EQ(host.wakes, 1);
  host.RunTurn();
  EXPECT_EQ(recorder.seen.size(), 1u);
  EXPECT_FALSE(signal.IsQueued());
  host.RunTurn();
  EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(AsyncSignal, PostFromItsOwnHandlerIsDeliveredInTheSameTurn) {
  CountingHost host;
  Recorder recorder;
  LAsyncSignal signal(&recorder, &host);
  recorder.on_message = [&](const LMessage&) {
    if (recorder.seen.size() == 1) signal.Post();
  };
  signal.Post();
  host.RunTurn();
  EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST(AsyncSignal, DestroyedSignalIsNeverDelivered) {
  CountingHost host;
  Recorder recorder;
  LAsyncSignal kept(&recorder, &host);
  {
    LAsyncSignal dropped(&recorder, &host);
    dropped.Post();
    kept.Post();
  }
  host.RunTurn();
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0], &kept);
}

TEST(AsyncCompletion, CompletionOnAnotherThreadBecomesTheNamedMessageOnTheHost) {
  CountingHost host;
  Recorder recorder;
  LAsyncCompletion completion(&recorder, &host, "Test_Done");
  std::thread([&] {
    completion.Complete();
    completion.Complete();
  }).join();
  host.RunTurn();
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0], &completion);
}

class AsyncTimerTest : public ::testing::Test {
 protected:
  platform::ManualClock clock{0xFFFFFFFFull - 40};  // the tick wraps during the test
  CountingHost host;
  Recorder recorder;
};

TEST_F(AsyncTimerTest, TimersFireInDueOrderAcrossTheTickWrap) {
  LAsyncTimer a(&recorder, &host);
  LAsyncTimer b(&recorder, &host);
  LAsyncTimer c(&recorder, &host);
  EXPECT_EQ(host.TimeToNextTimer(), LAsyncHost::kForever);
  a.Start(100);
  b.Start(50);
  c.Start(100);
  EXPECT_EQ(host.TimeToNextTimer(), 50u);
  clock.Advance(49);
  EXPECT_EQ(host.RunTurn(), 1u);
  EXPECT_TRUE(recorder.seen.empty());
  clock.Advance(1);
  EXPECT_EQ(host.RunTurn(), 50u);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&b}));
  clock.Advance(70);  // late: both fire in the same turn, in their order
  EXPECT_EQ(host.RunTurn(), LAsyncHost::kForever);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&b, &a, &c}));
}

TEST_F(AsyncTimerTest, OnlyATimerThatBecomesFirstWakesTheHost) {
  LAsyncTimer late(&recorder, &host);
  LAsyncTimer later(&recorder, &host);
  LAsyncTimer early(&recorder, &host);
  late.Start(500);
  EXPECT_EQ(host.wakes, 1);
  later.Start(800);
  EXPECT_EQ(host.wakes, 1);
  early.Start(100);
  EXPECT_EQ(host.wakes, 2);
  EXPECT_EQ(host.TimeToNextTimer(), 100u);
  early.Stop();
  EXPECT_EQ(host.TimeToNextTimer(), 500u);
}

TEST_F(AsyncTimerTest, HandlersRestartAndStopTimersOfTheSameBatch) {
  LAsyncTimer periodic(&recorder, &host);
  LAsyncTimer stopped(&recorder, &host);
  recorder.on_message = [&](const LMessage& in) {
    if (in.Origin() == &periodic) {
      periodic.Start(0);  // waits for the next turn, even at delay 0
      stopped.Stop();
    }
  };
  periodic.Start(10);
  stopped.Start(10);
  clock.Advance(10);
  EXPECT_EQ(host.RunTurn(), 0u);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&periodic}));
  host.RunTurn();
  EXPECT_EQ(recorder.seen.size(), 2u);
  EXPECT_FALSE(stopped.IsWaiting());
  EXPECT_TRUE(periodic.IsWaiting());
}

// A send queued by a timer's handler flushes through a signal: it leaves in
// that turn, so the host needs no second pass of its loop for it.
TEST_F(AsyncTimerTest, ASignalPostedByATimerHandlerIsDeliveredInTheSameTurn) {
  LAsyncTimer timer(&recorder, &host);
  LAsyncSignal flush(&recorder, &host);
  recorder.on_message = [&](const LMessage& in) {
    if (in.Origin() == &timer) flush.Post();
  };
  timer.Start(0);
  EXPECT_EQ(host.RunTurn(), LAsyncHost::kForever);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&timer, &flush}));
  EXPECT_FALSE(flush.IsQueued());
}

// Timers restarted while waiting fire at their new due tick, and among
// timers due at the same tick in the order of their last starts.
TEST_F(AsyncTimerTest, RestartedTimersFireAtTheirNewDueTickInStartOrder) {
  LAsyncTimer a(&recorder, &host);
  LAsyncTimer b(&recorder, &host);
  LAsyncTimer c(&recorder, &host);
  LAsyncTimer x(&recorder, &host);
  a.Start(100);
  b.Start(150);
  x.Start(10);
  clock.Advance(5);
  host.RunTurn();
  x.Start(145);  // due at 150, started after b
  clock.Advance(45);
  host.RunTurn();
  a.Start(100);  // due at 150, started after x
  c.Start(100);
  EXPECT_EQ(a.Due(), c.Due());
  for (int tick = 50; tick < 149; ++tick) {
    clock.Advance(1);
    EXPECT_LE(host.RunTurn(), 150u - static_cast<uint32_t>(tick + 1));  // never sleeps past a due tick
  }
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_TRUE(a.IsWaiting());
  EXPECT_TRUE(x.IsWaiting());
  clock.Advance(1);
  EXPECT_EQ(host.RunTurn(), LAsyncHost::kForever);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&b, &x, &a, &c}));
}

TEST_F(AsyncTimerTest, RestartFiresOnceAtTheLastDueTickAndStopAlwaysHolds) {
  struct Case {
    uint32_t first_delay;
    uint32_t restart_at;
    uint32_t restart_delay;  // 0: stopped at restart_at + 1 after restarting
    bool stop_after;
    uint32_t fires_at;       // 0: never
  };
  const Case cases[] = {
      {100, 50, 100, false, 150},  // pushed later
      {100, 50, 10, false, 60},    // pulled earlier
      {100, 50, 50, false, 100},   // the same tick
      {100, 99, 1, false, 100},    // the same tick, at the last moment
      {10, 5, 100, false, 105},    // pushed past its old tick
      {10, 5, 100, true, 0},       // pushed later, then stopped before its old tick
      {10, 5, 3, true, 0},         // pulled earlier, then stopped
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.restart_delay);
    CountingHost case_host;
    Recorder case_recorder;
    clock.Set(0xFFFFFFFFull - 60);  // each case crosses the tick wrap
    LAsyncTimer timer(&case_recorder, &case_host);
    timer.Start(test.first_delay);
    uint32_t fired_at = 0;
    for (uint32_t tick = 1; tick <= 300; ++tick) {
      clock.Advance(1);
      if (tick == test.restart_at) {
        timer.Start(test.restart_delay);
        if (test.stop_after) timer.Stop();
      }
      case_host.RunTurn();
      if (!case_recorder.seen.empty() && fired_at == 0) fired_at = tick;
    }
    EXPECT_EQ(fired_at, test.fires_at);
    EXPECT_LE(case_recorder.seen.size(), 1u);
    EXPECT_FALSE(timer.IsWaiting());
  }
}

TEST_F(AsyncTimerTest, TheLongestDelaySortsAfterAnOverdueTimer) {
  LAsyncTimer overdue(&recorder, &host);
  LAsyncTimer distant(&recorder, &host);
  overdue.Start(10);
  clock.Advance(30);  // the host did not run meanwhile
  distant.Start(UINT32_MAX);
  EXPECT_EQ(distant.Due(), static_cast<uint32_t>(clock.Now()) + LAsyncTimer::kMaxDelayMs);
  EXPECT_EQ(host.TimeToNextTimer(), 0u);
  EXPECT_EQ(host.RunTurn(), LAsyncTimer::kMaxDelayMs);
  EXPECT_EQ(recorder.seen, (std::vector<LHandler*>{&overdue}));
}

}  // namespace

}  // namespace async_test
