// The font panel's rules over the recording panel: what the attribute flags
// let through, who owns the panel and hears its changes, and what a modal
// run answers.
#include "platform/headless/font_panel_headless.h"

#include <gtest/gtest.h>

#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace font_panel_headless_test {

namespace {

using platform::PanelFont;
using platform::headless::HeadlessFontPanel;
using platform::headless::RecordingFontPanel;

struct Heard {
  void* reference;
  PanelFont font;
  int event;
};
// Shared by both listeners, since plain functions have no fixture to write to. The constructor
// empties it for each test, and the attribute test does so again for each case.
std::vector<Heard> g_heard;

void Listen(void* reference, const PanelFont& font, int event) { g_heard.push_back({reference, font, event}); }
// Gives the second caller a listener with an address of its own. Entries from the two are told
// apart by their reference.
void OtherListener(void* reference, const PanelFont& font, int event) { Listen(reference, font, event); }

// The two fonts differ in every field, so after a pick each field shows whether it came from the
// picked font or stayed as opened.
const PanelFont kOpened{"", "DejaVu Sans", 12.0f, false, false};
const PanelFont kPicked{"DejaVu Serif Bold Italic", "DejaVu Serif", 20.0f, true, true};

class FontPanelTest : public ::testing::Test {
 protected:
  // The panel is shared between tests. Without the reset, an owner, a modal user or the
  // unavailable state of one test could reach the next.
  FontPanelTest() {
    HeadlessFontPanel().Reset();
    g_heard.clear();
  }
  ~FontPanelTest() override { HeadlessFontPanel().Reset(); }
  RecordingFontPanel& panel = HeadlessFontPanel();
  int first = 0;
  int second = 0;
};

TEST_F(FontPanelTest, WhatTheAttributesDoNotAllowKeepsTheOpeningValue) {
  struct Case {
    uint32_t attributes;
    PanelFont heard;
  };
  // The family gets through even with no flags. The size needs its own flag, and the face flag
  // carries the face name, bold and italic together. With the size flag alone the pick gives 20
  // points, but neither bold nor italic. The colour flag changes nothing in the font that is
  // heard.
  const Case cases[] = {
      {0, {"", "DejaVu Serif", 12.0f, false, false}},
      {platform::kFontPanelSize, {"", "DejaVu Serif", 20.0f, false, false}},
      {platform::kFontPanelFace, {"DejaVu Serif Bold Italic", "DejaVu Serif", 12.0f, true, true}},
      {platform::kFontPanelSize | platform::kFontPanelFace | platform::kFontPanelColor, kPicked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // The panel stays open from one case to the next and the list would grow, so it is emptied to
    // keep the count at 1.
    g_heard.clear();
    // Open takes a font it can change, so each case starts from a fresh copy.
    PanelFont font = kOpened;
    ASSERT_EQ(platform::SystemFontPanel().Open(false, font, &first, Listen, c.attributes), platform::kFontPanelOpened);
    // Openings pile up over the loop, and the last one belongs to this case.
    EXPECT_EQ(panel.Openings().back().attributes, c.attributes);
    panel.Pick(kPicked);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].font, c.heard);
    EXPECT_EQ(g_heard[0].event, platform::kFontPanelChanged);
  }
}

TEST_F(FontPanelTest, ASecondCallerTakesThePanelOverAndTheFirstNeitherHearsNorClosesIt) {
  PanelFont font = kOpened;
  panel.Open(false, font, &first, Listen, platform::kFontPanelSize);
  EXPECT_TRUE(panel.IsOpenFor(&first, Listen));
  panel.Open(false, font, &second, OtherListener, platform::kFontPanelSize);
  EXPECT_FALSE(panel.IsOpenFor(&first, Listen));
  panel.Pick(kPicked);
  // One pick makes one entry, so the first caller was not told as well.
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].reference, &second);

  panel.Close(&first, Listen);
  EXPECT_TRUE(panel.IsOpenFor(&second, OtherListener)) << "not the first caller's to close";
  panel.Close(&second, OtherListener);
  EXPECT_FALSE(panel.IsVisible());
  panel.Pick(kPicked);
  EXPECT_EQ(g_heard.size(), 1u) << "a hidden panel reports nothing";
}

TEST_F(FontPanelTest, AModalRunAnswersTheFontShownWhenItClosedAndAMissingPanelLeavesTheFont) {
  // Runs within Open and plays the user's single pick before the modal run ends.
  panel.SetModalUser([](RecordingFontPanel& user) { user.Pick(kPicked); });
  PanelFont font = kOpened;
  EXPECT_EQ(panel.Open(true, font, &first, Listen, platform::kFontPanelSize), platform::kFontPanelModalDone);
  // The attributes limit the answer just as they limit what is heard: with the size flag alone,
  // family and size are the picked ones and the face stays as opened.
  EXPECT_EQ(font, (PanelFont{"", "DejaVu Serif", 20.0f, false, false}));
  EXPECT_FALSE(panel.IsOpenFor(&first, Listen));
  EXPECT_EQ(g_heard.size(), 1u) << "the change was reported meanwhile";

  panel.SetUnavailable(true);
  // The modal run has changed the font, so it is set back first. Otherwise the comparison below
  // could not show that the failed opening left it alone.
  font = kOpened;
  EXPECT_EQ(panel.Open(false, font, &first, Listen, 0), platform::kFontPanelUnavailable);
  EXPECT_EQ(font, kOpened);
  EXPECT_FALSE(panel.IsOpenFor(&first, Listen));
}

}  // namespace

}  // namespace font_panel_headless_test
