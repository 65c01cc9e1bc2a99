// The colour panel's rules over the recording panel: who owns it, who hears
// its changes, and what a modal run answers.
#include "platform/headless/color_panel_headless.h"

#include <gtest/gtest.h>

#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_panel_headless_test {

namespace {

using platform::PanelColor;
using platform::headless::HeadlessColorPanel;
using platform::headless::RecordingColorPanel;

// Keeps the colour by value, because the listener is handed only a reference to it.
struct Heard {
  void* reference;
  PanelColor color;
  int event;
};
// The listeners are plain functions and can't capture a fixture, so what they hear goes into this
// shared list. The fixture's constructor empties it for each test.
std::vector<Heard> g_heard;

void Listen(void* reference, const PanelColor& color, int event) { g_heard.push_back({reference, color, event}); }
// Does the same as Listen under another address, so a second owner can differ from the first in
// its listener as well as its reference.
void OtherListener(void* reference, const PanelColor& color, int event) { Listen(reference, color, event); }

// The panel is one shared object, so it is reset before and after each test. Tests leave a modal
// user or the unavailable state behind and count on that reset.
class ColorPanelTest : public ::testing::Test {
 protected:
  ColorPanelTest() {
    HeadlessColorPanel().Reset();
    g_heard.clear();
  }
  ~ColorPanelTest() override {
    platform::SystemColorPanel().Close(nullptr, nullptr);
    HeadlessColorPanel().Reset();
  }
  RecordingColorPanel& panel = HeadlessColorPanel();
  // Only the addresses of these two matter: they serve as the references that tell one caller from
  // the other.
  int first = 0;
  int second = 0;
};

TEST_F(ColorPanelTest, AModelessPanelReportsEachChangeToItsOwnerOnly) {
  PanelColor color{0.1f, 0.2f, 0.3f, 0.4f};
  // Opens through the system's entry point and then looks at the recording panel, so the test also
  // needs the two to be the same object.
  EXPECT_EQ(platform::SystemColorPanel().Open(false, color, &first, Listen, true), platform::kColorPanelOpened);
  ASSERT_EQ(panel.Openings().size(), 1u);
  EXPECT_TRUE(panel.Openings()[0].show_alpha);
  EXPECT_TRUE(panel.IsOpenFor(&first, Listen));
  EXPECT_FALSE(panel.IsOpenFor(&second, Listen));

  // Pick stands in for the user choosing a colour, and the listener has been called by the time it
  // returns.
  panel.Pick({1.0f, 0.5f, 0.0f, 0.25f});
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].reference, &first);
  EXPECT_EQ(g_heard[0].color, (PanelColor{1.0f, 0.5f, 0.0f, 0.25f}));
  EXPECT_EQ(g_heard[0].event, platform::kColorPanelChanged);

  // A second caller takes it over; the first hears nothing more and cannot
  // close it any longer.
  EXPECT_EQ(panel.Open(false, color, &second, OtherListener, false), platform::kColorPanelOpened);
  panel.Pick({0.0f, 0.0f, 1.0f, 1.0f});
  ASSERT_EQ(g_heard.size(), 2u);
  EXPECT_EQ(g_heard[1].reference, &second);
  panel.Close(&first, Listen);
  EXPECT_TRUE(panel.IsOpenFor(&second, OtherListener));
  panel.Close(&second, OtherListener);
  EXPECT_FALSE(panel.IsVisible());
  panel.Pick({1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(g_heard.size(), 2u) << "a closed panel reports nothing";
}

TEST_F(ColorPanelTest, AModalRunAnswersTheColourShownWhenItClosed) {
  // This runs inside Open, before it returns. It picks twice so that the final colour can be told
  // from the first one.
  panel.SetModalUser([](RecordingColorPanel& user) {
    user.Pick({0.2f, 0.4f, 0.6f, 1.0f});
    user.Pick({0.3f, 0.5f, 0.7f, 0.9f});
  });
  PanelColor color{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(panel.Open(true, color, &first, Listen, true), platform::kColorPanelModalDone);
  // Open takes the colour as input and output: it goes in black and comes back as the second pick,
  // not the first.
  EXPECT_EQ(color, (PanelColor{0.3f, 0.5f, 0.7f, 0.9f}));
  EXPECT_EQ(g_heard.size(), 2u) << "changes are reported during the run as well";
  // A modal run gives up its ownership when it ends, with no Close from the caller.
  EXPECT_FALSE(panel.IsOpenFor(&first, Listen));
}

TEST_F(ColorPanelTest, WithoutAPanelNothingOpensAndTheColourStays) {
  panel.SetUnavailable(true);
  PanelColor color{0.5f, 0.5f, 0.5f, 1.0f};
  // The answer is the same kind of result code as for a real opening, so a caller has to look at
  // it before using the colour.
  EXPECT_EQ(panel.Open(true, color, &first, Listen, false), platform::kColorPanelUnavailable);
  EXPECT_EQ(color, (PanelColor{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_FALSE(panel.IsOpenFor(&first, Listen));
}

}  // namespace

}  // namespace color_panel_headless_test
