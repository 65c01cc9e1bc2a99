// Push buttons: the default look and the preferred sizes.
#include "ui/controls/std_button.h"

#include <gtest/gtest.h>

#include "tests/support/control_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace std_button_test {

namespace {

using control_support::Headless;

class StdButtonTest : public ::testing::Test, protected control_support::ControlFrame {};

TEST_F(StdButtonTest, TheNaturalWidthIsAtLeast58AndTheHintsAnswerTheirMeasures) {
  LStdButton button(&frame);
  button.SetTitle("OK");
  button.SetFrame({0, 0, 80, 30});
  // Fixed metrics: 7 pixels a character, 14-pixel lines with ascent 11; the
  // platform button is title + 24 by line + 6.
  EXPECT_EQ(button.PrefWidth(0), 58);
  EXPECT_EQ(button.PrefWidth(1), 2 * 7 + 24);
  EXPECT_EQ(button.PrefWidth(-13), 7);
  EXPECT_EQ(button.PrefWidth(-11), 8);
  button.SetTitle("Cancel all cues");
  EXPECT_EQ(button.PrefWidth(0), 15 * 7 + 24);
  EXPECT_EQ(button.PrefHeight(0), 20);
  EXPECT_EQ(button.PrefHeight(-10), 11 + 3);
  EXPECT_EQ(button.PrefHeight(-12), 11 + 8);
}

TEST_F(StdButtonTest, TheDefaultLookReachesThePlatform) {
  LStdButton button(&frame);
  button.SetDefault(true);
  EXPECT_TRUE(button.IsDefault());
  EXPECT_TRUE(Headless(button).IsDefault());
  button.SetDefault(false);
  EXPECT_FALSE(Headless(button).IsDefault());
}

}  // namespace

}  // namespace std_button_test
