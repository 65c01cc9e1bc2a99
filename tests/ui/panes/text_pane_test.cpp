// Text panes: which setters invalidate (and how often), the preferred size
// hints, and the text drawn in the frame. Headless text measures 7 pixels a
// character and 14 a line.
#include "ui/panes/text_pane.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"
#include "ui/panes/title_pane.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_pane_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;
using platform::TextAlign;
using platform::TextLayoutMode;

// Members are built in this order because the frame takes the owner's address and the pane takes
// the frame's; they are destroyed in reverse, so the pane goes first. The pane is told that it is
// shown before any test body runs, so invalidation counts start from a visible pane.
struct Fixture {
  Fixture() { pane.ChangeState(LPaneState::kShown); }
  RecordingOwner owner;
  TestFrame frame{&owner, {0, 0, 200, 100}};
  LTextPane pane{&frame, &frame};
};

TEST(TextPane, EachSetterInvalidatesTheFrameOnlyWhenTheValueChanged) {
  Fixture f;
  f.pane.SetFrame({10, 20, 110, 40});
  // Placing the pane may log invalidations of its own, so the list is emptied before counting.
  f.frame.invalidations.clear();

  f.pane.SetText("Dimmer");
  f.pane.SetText("Dimmer");
  ASSERT_EQ(f.frame.invalidations.size(), 1u);
  EXPECT_EQ(f.frame.invalidations[0].redraw.Bounds(), (CLRect{10, 20, 110, 40}));
  EXPECT_EQ(f.frame.invalidations[0].erase.Bounds(), (CLRect{10, 20, 110, 40}));

  // Each value is set twice, and the repeat must add nothing: the text gave one entry and these
  // four setters give one each, so ten calls leave five.
  f.pane.SetFont(LFont(platform::FontKind::kSmallSystem));
  f.pane.SetFont(LFont(platform::FontKind::kSmallSystem));
  f.pane.SetColor(LColorSpec::FromRGB(1, 2, 3));
  f.pane.SetColor(LColorSpec::FromRGB(1, 2, 3));
  f.pane.SetAlignment(TextAlign::kCenter);
  f.pane.SetAlignment(TextAlign::kCenter);
  f.pane.SetTextOption(4);
  f.pane.SetTextOption(4);
  EXPECT_EQ(f.frame.invalidations.size(), 5u);

  f.pane.ChangeState(LPaneState::kHide);
  // Cleared after hiding, so that whatever the state change logged is not taken for the effect of
  // SetText.
  f.frame.invalidations.clear();
  f.pane.SetText("Hidden");
  EXPECT_TRUE(f.frame.invalidations.empty()) << "a hidden pane has nothing to redraw";
  EXPECT_EQ(f.pane.Text(), "Hidden");
}

TEST(TextPane, PreferredSizeFollowsTheHintAndTheLineMode) {
  Fixture f;
  f.pane.SetText("one two three\nfour");  // 13 and 4 characters
  // The flag `width` picks PrefWidth or PrefHeight. Negative hints are codes, while a positive
  // hint to PrefHeight is a width to wrap at.
  struct Case {
    const char* what;
    TextLayoutMode mode;
    bool width;
    int32_t hint;
    int32_t expected;
  };
  // The longest line has 13 characters, hence 91 pixels. Wrapping at 56 pixels leaves room for 8
  // characters, so the text breaks into "one two", "three" and "four": 3 lines, 42 pixels. Clipped
  // mode breaks only at the newline and gives 28. The baseline row's expected value is measured
  // while the table is built, before the loop sets any mode.
  const Case cases[] = {
      {"letter width", TextLayoutMode::kHanging, true, -13, 7},
      {"no width", TextLayoutMode::kHanging, true, -11, 0},
      {"natural width", TextLayoutMode::kHanging, true, -2, 13 * 7},
      {"natural width for 0", TextLayoutMode::kHanging, true, 0, 13 * 7},
      {"multi-line width", TextLayoutMode::kClipped, true, 0, 13 * 7},
      {"baseline", TextLayoutMode::kHanging, false, -10, f.pane.PrefHeight(-12)},
      {"no height", TextLayoutMode::kClipped, false, -11, 0},
      {"one line asked", TextLayoutMode::kClipped, false, -1, 14},
      {"one-line pane", TextLayoutMode::kHanging, false, 0, 14},
      {"all lines", TextLayoutMode::kClipped, false, 0, 28},
      {"wrapped at a width", TextLayoutMode::kWrapped, false, 7 * 8, 3 * 14},
      {"a width on a clipped pane", TextLayoutMode::kClipped, false, 7 * 8, 28},
      {"a width on a one-line pane", TextLayoutMode::kHanging, false, 7 * 8, 14},
  };
  for (const Case& c : cases) {
    // All cases share one pane, so the mode must be set before each measurement or the previous
    // case's mode would still apply.
    f.pane.SetLineMode(c.mode);
    EXPECT_EQ(c.width ? f.pane.PrefWidth(c.hint) : f.pane.PrefHeight(c.hint), c.expected) << c.what;
  }
  // The table only shows that hints -10 and -12 agree; these bounds place the baseline strictly
  // inside a 14-pixel line.
  EXPECT_GT(f.pane.PrefHeight(-10), 0);
  EXPECT_LT(f.pane.PrefHeight(-10), 14);
}

TEST(TextPane, DrawsItsTextInItsFrameAndIsClickThrough) {
  Fixture f;
  f.pane.SetFrame({10, 20, 110, 40});
  f.pane.SetText("Dimmer");
  f.pane.SetAlignment(TextAlign::kRight);
  f.pane.SetColor(LColorSpec::FromRGB(10, 20, 30));
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
  f.pane.Draw(context);
  ASSERT_EQ(surface.Calls().size(), 1u);
  const auto& call = surface.Calls()[0];
  EXPECT_EQ(call.text, "Dimmer");
  EXPECT_EQ(call.rect, (platform::Rect{10, 20, 110, 40}));
  EXPECT_EQ(call.align, TextAlign::kRight);
  EXPECT_EQ(call.color, platform::Color::Rgb(10, 20, 30));

  // The point is inside the frame (10 to 110, 20 to 40), so only click-through explains the null.
  EXPECT_EQ(f.pane.HitTest({15, 25}), nullptr);
}

TEST(TitlePane, AnnouncesItselfToItsOwnerAndTakesClicks) {
  RecordingOwner owner;
  TestFrame frame(&owner, {0, 0, 200, 100});
  RecordingOwner title_owner;
  {
    // The inner scope destroys the title before the messages are read. Its owner is declared
    // outside and outlives it, so it also receives the two destruction messages, derived class
    // first.
    LTitlePane title(&title_owner, &frame);
    title.SetFrame({0, 0, 50, 20});
    EXPECT_EQ(title.Alignment(), TextAlign::kRight);
    EXPECT_EQ(title.LineMode(), TextLayoutMode::kHanging);
    EXPECT_EQ(title.HitTest({5, 5}), &title);
  }
  std::vector<std::string> seen;
  for (const auto& message : title_owner.seen) seen.push_back(message.id);
  EXPECT_EQ(seen, (std::vector<std::string>{"LPane_Constructing", "LTitlePane_Constructing",
                                            "LTitlePane_Destructing", "LPane_Destructing"}));
}

}  // namespace

}  // namespace text_pane_test
