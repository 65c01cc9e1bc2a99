// Radio buttons: rings of buttons of which one is on, clicks that turn one
// on, and buttons leaving their ring.
#include "ui/controls/std_radio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/control_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace std_radio_test {

namespace {

using control_support::Headless;
using Messages = std::vector<std::string>;

// Three buttons linked a, b, c and back to a. The frame and the recording dialog come from the
// base class, which is built before the buttons that need them.
class StdRadioTest : public ::testing::Test, protected control_support::ControlFrame {
 protected:
  StdRadioTest() : a(&frame), b(&frame), c(&frame) {
    a.LinkNext(&b);
    b.LinkNext(&c);
    c.LinkNext(&a);
    // Throws away the messages from building, so that each later Take returns only what came
    // since.
    dialog.Take();
  }
  std::vector<bool> States() const { return {a.IsChecked(), b.IsChecked(), c.IsChecked()}; }

  LStdRadio a, b, c;
};

TEST_F(StdRadioTest, SelectIndexWalksTheRingFromTheButtonAsked) {
  EXPECT_EQ(a.SelectedIndex(), LStdRadio::kNone);
  b.SelectIndex(2);
  EXPECT_EQ(States(), (std::vector<bool>{true, false, false})) << "b, c, a: the third is a";
  EXPECT_EQ(a.SelectedIndex(), 0u);
  // Indices are relative to the button asked: from c, c itself is 0 and a is 1.
  EXPECT_EQ(c.SelectedIndex(), 1u);
  // The ring has indices 0 to 2. Index 3 does not wrap round to a but clears every button.
  a.SelectIndex(3);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false})) << "past the ring: all off";
}

TEST_F(StdRadioTest, AClickOnAButtonThatIsOffTurnsItOnAndTheOthersOff) {
  a.SelectIndex(0);
  EXPECT_TRUE(Headless(c).Click());
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(dialog.Take(), (Messages{"LStdCtl_Selected", "LStdCheck_Change"}));
  // The platform controls must agree with the panes, so both the button switched off and the one
  // switched on are checked.
  EXPECT_EQ(Headless(a).Value(), 0);
  EXPECT_EQ(Headless(c).Value(), 1);

  EXPECT_TRUE(Headless(c).Click());
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true})) << "the button that is on stays on";
  EXPECT_EQ(Headless(c).Value(), 1);
  // Only the press is reported; without a change of state there is no change message.
  EXPECT_EQ(dialog.Take(), (Messages{"LStdCtl_Selected"}));

  // With a veto the press still counts as handled, but neither the ring nor the platform control's
  // value may move.
  dialog.veto = true;
  EXPECT_TRUE(Headless(b).Click());
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true})) << "vetoed";
  EXPECT_EQ(Headless(b).Value(), 0);
}

TEST_F(StdRadioTest, AButtonThatGoesLeavesItsRing) {
  {
    LStdRadio d(&frame);
    // Puts d between c and a, which makes it index 3 counted from a.
    c.LinkNext(&d);
    d.LinkNext(&a);
    a.SelectIndex(3);
    EXPECT_TRUE(d.IsChecked());
  }
  // Destroying d has closed the gap. Otherwise c would still point at a dead button and the walk
  // below would follow it.
  EXPECT_EQ(c.Next(), &a);
  a.SelectIndex(2);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
}

}  // namespace

}  // namespace std_radio_test
