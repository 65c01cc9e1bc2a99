/*
 * Checks how the repeat values agree with one another once a field is committed or remembered
 * values are loaded. Start sets the range and the starting values, Fix then applies one edit, and
 * the tests compare the resulting fields.
 */
#include "engine/selsets/sel_repeat_dlg.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sel_repeat_dlg_test {

namespace {

struct FixCase {
  const char* what;
  SSelRepeat::Field field;
  int32_t value;
  // Expected after the fix.
  int32_t step, first, last, count;
};

TEST(SelRepeat, EachCommittedFieldKeepsTheOthersConsistent) {
  // Channels 1..512 shown from 1; every case starts from step 3, 5 to 20.
  const FixCase cases[] = {
      {"count 2 with step 3 from 5 ends at 8", SSelRepeat::kCount, 2, 3, 5, 8, 2},
      {"a count past the channels is held to them", SSelRepeat::kCount, 1000, 3, 5, 512, 170},
      {"a first above last moves last to it", SSelRepeat::kFirst, 30, 3, 30, 30, 1},
      {"a last below first moves first to it", SSelRepeat::kLast, 2, 3, 2, 2, 1},
      {"a new step recounts", SSelRepeat::kStep, 5, 5, 5, 20, 4},
      {"a step of 0 is held to 1", SSelRepeat::kStep, 0, 1, 5, 20, 16},
      {"a first below the range is held to it", SSelRepeat::kFirst, 0, 3, 1, 20, 7},
      {"a last past the range is held to it", SSelRepeat::kLast, 9999, 3, 5, 512, 170},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh object per case, so no fix carries over into the next.
    SSelRepeat values;
    values.Start(0, 511, 1, 3, 5, 20);
    // Steps from 5 to 20 by 3 give (20 - 5) / 3 + 1 = 6.
    ASSERT_EQ(values.count, 6);
    values.Fix(c.field, c.value);
    EXPECT_EQ(values.step, c.step);
    EXPECT_EQ(values.first, c.first);
    // The last value need not fall on a step: 1 to 20 by 3 reaches 19, yet last stays 20.
    EXPECT_EQ(values.last, c.last);
    EXPECT_EQ(values.count, c.count);
  }
}

TEST(SelRepeat, StartClampsTheRememberedValuesIntoTheOwnersRange) {
  SSelRepeat values;
  values.Start(0, 23, 1, 40, 0, 0);  // an owner of 24 channels, first use
  EXPECT_EQ(values.low, 1);
  EXPECT_EQ(values.high, 24);
  // The step is capped at the channel count, so 40 becomes 24.
  EXPECT_EQ(values.step, 24);
  EXPECT_EQ(values.first, 1);
  EXPECT_EQ(values.last, 1);
  EXPECT_EQ(values.count, 1);
  values.Start(0, 9, 1, 3, 1, 10);
  EXPECT_EQ(values.count, 4) << "step 3 over 1..10: 1, 4, 7, 10";
}

}  // namespace

}  // namespace sel_repeat_dlg_test
