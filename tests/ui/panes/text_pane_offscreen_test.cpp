// Text panes on the Qt backend: the "M" width follows the user's font choice
// once the view preferences changed (state code 23), and the pane redraws.
#include "ui/panes/text_pane.h"

#include <gtest/gtest.h>

#include "tests/support/pane_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_pane_offscreen_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

TEST(TextPaneOffscreen, LetterWidthFollowsANewPreferredFont) {
  RecordingOwner owner;
  TestFrame frame(&owner, {0, 0, 200, 100});
  LTextPane pane(&frame, &frame);
  pane.ChangeState(LPaneState::kShown);
  pane.SetFrame({0, 0, 100, 20});
  pane.SetFont(LFont(platform::FontKind::kUser));
  pane.SetText("Intensity");
  const int32_t letter = pane.PrefWidth(LTextPane::kHintLetterWidth);
  const int32_t natural = pane.PrefWidth(0);
  EXPECT_GT(letter, 0);

  LFont::SetPreferredFontQuery([](platform::FontKind kind, std::string& family, double& points) {
    if (kind != platform::FontKind::kUser) return false;
    family = "DejaVu Sans";
    points = 24;
    return true;
  });
  LFont::InvalidateAll();
  frame.invalidations.clear();
  pane.ChangeState(LPaneState::kRelayout);
  EXPECT_GT(pane.PrefWidth(LTextPane::kHintLetterWidth), letter);
  EXPECT_GT(pane.PrefWidth(0), natural);
  EXPECT_EQ(frame.invalidations.size(), 1u) << "the text redraws in the new font";

  LFont::SetPreferredFontQuery(nullptr);
  LFont::InvalidateAll();
  EXPECT_EQ(pane.PrefWidth(LTextPane::kHintLetterWidth), letter);
}

}  // namespace

}  // namespace text_pane_offscreen_test
