/*
 * Checks the default contents of the console state and how its accessors treat indexes and values
 * out of range. Reads past an array give 0 or null, and writes past it are dropped without growing
 * it. The channel count is limited when it is read, while the run-time arrays grow as far as the
 * highest channel written.
 */
#include "console/state/console_state.h"

#include <gtest/gtest.h>

#include "foundation/records/rec.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_state_test {

namespace {

TEST(ConsoleState, AFreshStateHasEveryChannelAndBothFaderGroups) {
  CCslState state;
  const LRec* root = state.Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(state.AllModes(), 255);
  EXPECT_EQ(state.ChannelCount(), 512u);
  EXPECT_EQ(root->GetU8(kCslShowSliders), 1);
  EXPECT_EQ(root->GetU8(kCslShowValues), 1);
  EXPECT_EQ(root->GetU8(kCslShowPercent), 0);
  EXPECT_EQ(root->GetI32(kCslSelectedScene), -1);
  EXPECT_EQ(root->GetI32(kCslXfadeScene), -1);
  EXPECT_EQ(state.FaderSet()->ItemCount(kFdsModes), 512u);
  EXPECT_EQ(state.FaderSet()->ItemCount(kFdsGroups), 2u);
  EXPECT_EQ(state.FaderGroup(1)->ItemCount(kFdgLevels), 512u);
  // Groups are numbered 0 and 1, so 2 is the first index without a group.
  EXPECT_EQ(state.FaderGroup(2), nullptr);
}

TEST(ConsoleState, IndexesOutsideTheArraysReadZeroAndWriteNothing) {
  CCslState state;
  state.SetGroupLevel(nullptr, 1, 511, 200);
  state.SetGroupLevel(nullptr, 1, 512, 200);
  state.SetGroupLevel(nullptr, 2, 0, 200);
  state.SetChannelMode(nullptr, 512, 4);
  EXPECT_EQ(state.GetGroupLevel(1, 511), 200);
  EXPECT_EQ(state.GetGroupLevel(1, 512), 0);
  EXPECT_EQ(state.GetGroupLevel(2, 0), 0);
  EXPECT_EQ(state.GetChannelMode(512), 0);
  EXPECT_EQ(state.FaderGroup(1)->ItemCount(kFdgLevels), 512u);
  EXPECT_EQ(state.FaderSet()->ItemCount(kFdsModes), 512u);

  // Written through the record, past any setter: the getter itself has to bring 4000 down to 512
  // and 0 up to 1.
  LRecRef(state.Root()).SetI32(nullptr, kCslChannelCount, 4000);
  EXPECT_EQ(state.ChannelCount(), 512u);
  LRecRef(state.Root()).SetI32(nullptr, kCslChannelCount, 0);
  EXPECT_EQ(state.ChannelCount(), 1u);
}

TEST(ConsoleState, RemainingTimesAreStoredAsWholeSecondsRoundedUp) {
  CCslState state;
  state.SetRunValueCeil(7, kCslUpFadeLeft, 1.2f);
  state.SetRunValueCeil(3, kCslUpFadeLeft, 0.0f);
  state.SetRunValueCeil(512, kCslUpFadeLeft, 9.0f);  // no such channel
  state.SetRunValueCeil(7, kCslXfadeScene, 9.0f);    // not a time field
  EXPECT_EQ(state.GetRunValue(7, kCslUpFadeLeft), 2);
  EXPECT_EQ(state.GetRunValue(3, kCslUpFadeLeft), 0);
  // Channel 7 makes the array 8 long; the write to channel 512 adds nothing, and channel 100
  // beyond the end reads as 0.
  EXPECT_EQ(state.Root()->ItemCount(kCslUpFadeLeft), 8u);
  EXPECT_EQ(state.GetRunValue(100, kCslUpFadeLeft), 0);
  EXPECT_EQ(state.Root()->GetI32(kCslXfadeScene), -1);
  EXPECT_FALSE(state.Modified());  // run-time fields do not change the document
}

}  // namespace

}  // namespace console_state_test
