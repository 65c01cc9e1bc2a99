// Progress bars: the maximum and the indeterminate bar, and the preferred
// sizes.
#include "ui/controls/progress_bar.h"

#include <gtest/gtest.h>

#include "tests/support/control_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace progress_bar_test {

namespace {

using control_support::Headless;

class ProgressBarTest : public ::testing::Test, protected control_support::ControlFrame {};

TEST_F(ProgressBarTest, AMaximumBelowOneMakesTheBarIndeterminate) {
  LProgressBar bar(&frame);
  EXPECT_EQ(Headless(bar).Maximum(), 100);
  EXPECT_FALSE(Headless(bar).IsIndeterminate());
  bar.SetValue(30);
  EXPECT_EQ(bar.GetIntValue(), 30);

  bar.SetMaximum(0);
  EXPECT_TRUE(bar.IsIndeterminate());
  EXPECT_TRUE(Headless(bar).IsIndeterminate());
  bar.SetMaximum(-3);
  EXPECT_TRUE(Headless(bar).IsIndeterminate());
  bar.SetMaximum(20);
  EXPECT_FALSE(Headless(bar).IsIndeterminate());
  EXPECT_EQ(Headless(bar).Maximum(), 20);
  bar.SetValue(50);
  EXPECT_EQ(bar.GetIntValue(), 20) << "held to the maximum";
}

TEST_F(ProgressBarTest, PreferredSizeIs58WideAndThePlatformsHeight) {
  LProgressBar bar(&frame);
  EXPECT_EQ(bar.PrefWidth(0), 58);
  EXPECT_EQ(bar.PrefHeight(0), 14);
  EXPECT_EQ(bar.PrefWidth(-1), 0);
  EXPECT_EQ(bar.PrefHeight(-1), 0);
}

}  // namespace

}  // namespace progress_bar_test
