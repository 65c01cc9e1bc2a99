#include "levels/monitor/monitor_feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace monitor_feed_test {

namespace {

// A frame of start code 0 and `slots` slots, the first ones as given.
void Fill(CDmxFrame& frame, uint32_t slots, std::initializer_list<uint8_t> first = {}) {
  frame.Init();
  frame.SetLength(slots + 1);
  for (uint32_t s = 1; s <= slots; ++s) frame[s] = 0;
  uint32_t s = 1;
  for (uint8_t level : first) frame[s++] = level;
}

TEST(MonitorFeed, PostsOneNoteUntilTheDisplayCatchesUpAndDropsEqualFrames) {
  CMonitorFeed feed(0);
  CDmxFrame in, drawn;
  Fill(in, 512, {255});
  EXPECT_TRUE(feed.Arrive(in));
  in[1] = 10;
  EXPECT_FALSE(feed.Arrive(in));  // overwrites; the note is on its way
  feed.TakeShared(drawn);
  EXPECT_EQ(drawn.Length(), 513u);
  EXPECT_EQ(drawn[1], 10);

  EXPECT_FALSE(feed.Follow(drawn));  // caught up: pending cleared
  EXPECT_FALSE(feed.Arrive(in));     // the same levels again: nothing to do
  in[2] = 7;
  EXPECT_TRUE(feed.Arrive(in));
  EXPECT_TRUE(feed.Follow(drawn));  // the redraw timer picks up the change
  EXPECT_EQ(drawn[2], 7);
}

TEST(MonitorFeed, ReportGivesSlotCountsAndRoundedRateThenStartsAfresh) {
  CMonitorFeed feed(0xFFFFFF00u);  // the period crosses the tick wrap
  CDmxFrame in;
  Fill(in, 24);
  feed.Arrive(in);
  Fill(in, 512);
  feed.Arrive(in);
  Fill(in, 0);  // a start code alone counts as zero slots
  feed.Arrive(in);
  SMonitorReport report = feed.Report(0xFFFFFF00u + 1000, false);
  EXPECT_TRUE(report.any);
  EXPECT_EQ(report.min_slots, 0u);
  EXPECT_EQ(report.max_slots, 512u);
  EXPECT_EQ(report.rate, 3u);

  // 30 frames in 1001 ms: 29.97 rounds to 30; 1 frame in 2000 ms: 0.5 rounds up.
  for (int i = 0; i < 30; ++i) feed.Arrive(in);
  EXPECT_EQ(feed.Report(0xFFFFFF00u + 2001, false).rate, 30u);
  feed.Arrive(in);
  EXPECT_EQ(feed.Report(0xFFFFFF00u + 4001, false).rate, 1u);

  // No frame since the last report, or no time passed: no input.
  EXPECT_FALSE(feed.Report(0xFFFFFF00u + 5001, false).any);
  feed.Arrive(in);
  EXPECT_FALSE(feed.Report(0xFFFFFF00u + 5001, false).any);
}

TEST(MonitorFeed, IdleSecondClearsTheDisplayUnlessHolding) {
  CMonitorFeed feed(0);
  CDmxFrame in, drawn;
  Fill(in, 512, {255});
  feed.Arrive(in);
  feed.TakeShared(drawn);
  EXPECT_FALSE(feed.ClearIfIdle());  // a frame arrived this period
  feed.Report(1000, false);
  EXPECT_TRUE(feed.ClearIfIdle());
  feed.TakeShared(drawn);
  EXPECT_EQ(drawn.Length(), 1u);
  EXPECT_FALSE(feed.Report(2000, false).any);

  feed.SetHold(MonitorHold::kMax, 2000);
  feed.Arrive(in);
  feed.Report(3000, true);
  EXPECT_FALSE(feed.ClearIfIdle());  // held levels stay
  feed.TakeShared(drawn);
  EXPECT_EQ(drawn[1], 255);
}

TEST(MonitorFeed, HoldMaxKeepsPeaksOverLongerAndShorterFramesUntilReset) {
  CMonitorFeed feed(0);
  CDmxFrame in, drawn;
  feed.SetHold(MonitorHold::kMax, 0);
  Fill(in, 512, {200, 0, 9});
  feed.Arrive(in);
  Fill(in, 2, {0, 50});  // shorter: the hold keeps its 512 slots
  feed.Arrive(in);
  feed.TakeShared(drawn);
  EXPECT_EQ(drawn.Length(), 513u);
  EXPECT_EQ(drawn[1], 200);
  EXPECT_EQ(drawn[2], 50);
  EXPECT_EQ(drawn[3], 9);

  // While holding, the report's slot counts cover the whole hold.
  EXPECT_EQ(feed.Report(1000, true).min_slots, 2u);
  Fill(in, 100);
  feed.Arrive(in);
  SMonitorReport report = feed.Report(2000, true);
  EXPECT_EQ(report.min_slots, 2u);
  EXPECT_EQ(report.max_slots, 512u);

  feed.ResetHold(2000);
  Fill(in, 4);
  feed.Arrive(in);
  feed.TakeShared(drawn);
  EXPECT_EQ(drawn.Length(), 5u);
  EXPECT_EQ(drawn[1], 0);
  report = feed.Report(3000, true);  // the reset started a new period
  EXPECT_EQ(report.min_slots, 4u);
  EXPECT_EQ(report.rate, 1u);
}

TEST(MonitorFeed, HoldMinShrinksToTheShortestFrameAndKeepsLows) {
  CMonitorFeed feed(0);
  CDmxFrame in, drawn;
  feed.SetHold(MonitorHold::kMin, 0);
  Fill(in, 512, {10, 200});
  in[300] = 1;
  feed.Arrive(in);
  Fill(in, 100, {50, 20});
  feed.Arrive(in);
  Fill(in, 512, {255, 255});
  feed.Arrive(in);
  feed.TakeShared(drawn);
  EXPECT_EQ(drawn.Length(), 101u);  // slots above 100 show 0
  EXPECT_EQ(drawn[1], 10);
  EXPECT_EQ(drawn[2], 20);
  EXPECT_EQ(drawn[3], 0);

  // Back to no hold: the incoming frame is shown; the hold frame stays, so
  // choosing a hold again starts from a clean one.
  feed.SetHold(MonitorHold::kNone, 0);
  feed.Arrive(in);
  feed.TakeShared(drawn);
  EXPECT_EQ(drawn.Length(), 513u);
  feed.SetHold(MonitorHold::kMin, 0);
  feed.Arrive(in);
  feed.TakeShared(drawn);
  EXPECT_EQ(drawn.Length(), 513u);
  EXPECT_EQ(drawn[1], 255);
}

}  // namespace

}  // namespace monitor_feed_test
