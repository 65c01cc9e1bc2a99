// Check boxes: the parent's veto of a click, and the check box's preferred
// height.
#include "ui/controls/std_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/control_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace std_check_test {

namespace {

using control_support::Headless;
using Messages = std::vector<std::string>;

class StdCheckTest : public ::testing::Test, protected control_support::ControlFrame {};

TEST_F(StdCheckTest, AClickTogglesOnlyWhenTheParentLetsItsSelectionThrough) {
  struct Case {
    bool checked;
    bool veto;
    bool expected;
    Messages messages;
  };
  const Case kCases[] = {
      {false, false, true, {"LStdCtl_Selected", "LStdCheck_Change"}},
      {true, false, false, {"LStdCtl_Selected", "LStdCheck_Change"}},
      {false, true, false, {"LStdCtl_Selected"}},
      {true, true, true, {"LStdCtl_Selected"}},
  };
  for (const Case& c : kCases) {
    LStdCheck check(&frame);
    check.SetChecked(c.checked);
    dialog.Take();
    dialog.veto = c.veto;
    EXPECT_TRUE(Headless(check).Click());
    EXPECT_EQ(check.IsChecked(), c.expected) << c.checked << c.veto;
    EXPECT_EQ(Headless(check).Value(), c.expected ? 1 : 0) << "the platform box shows the state kept";
    EXPECT_EQ(dialog.Take(), c.messages) << c.checked << c.veto;
  }
}

TEST_F(StdCheckTest, TheHeightAnswersBaselinesAndALineOfText) {
  LStdCheck check(&frame);
  check.SetTitle("Bypass");
  check.SetFrame({0, 0, 100, 30});
  // Fixed metrics: 14-pixel lines, ascent 11; the platform box is 16 high.
  EXPECT_EQ(check.PrefHeight(0), 16);
  EXPECT_EQ(check.PrefHeight(-1), 16);
  EXPECT_EQ(check.PrefHeight(-10), 12) << "11 + (16 - 14) / 2";
  EXPECT_EQ(check.PrefHeight(-12), 19) << "11 + (30 - 14) / 2";
  EXPECT_EQ(check.PrefWidth(0), 6 * 7 + 20);
}

TEST(StdCheck, ABoxWithoutAPlatformControlReadsUnchecked) {
  LStdCheck check(nullptr);
  check.SetChecked(true);
  EXPECT_FALSE(check.IsChecked());
}

}  // namespace

}  // namespace std_check_test
