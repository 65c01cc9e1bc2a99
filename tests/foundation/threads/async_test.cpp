#include "foundation/threads/async.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "tests/support/async_support.h"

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

}  // namespace
