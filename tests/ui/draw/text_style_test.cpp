// Text styles over the headless backend: what a draw hands the surface, the
// colours of the colour specifications, and measures without a font.
#include "ui/draw/text_style.h"

#include <gtest/gtest.h>

#include "platform/headless/fixed_text_metrics.h"
#include "platform/headless/recording_draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_style_test {

namespace {

using platform::Color;
using platform::SystemColor;
using platform::headless::DrawCall;
using platform::headless::FixedTextMetrics;
using platform::headless::RecordingDrawContext;

TEST(TextStyle, ColourSpecificationsGiveTheirTextColours) {
  struct Case {
    LHandle<LColorSpec> desc;
    Color color;
  };
  // A null specification gives the plain text colour, as index 9 does, and indexes 2 and 8 share
  // the disabled one. Most indexes map to a system colour, which follows the desktop, while 3, 4
  // and 5 are fixed values.
  const Case cases[] = {
      {LHandle<LColorSpec>(), Color::System(SystemColor::kText)},
      {LColorSpec::FromIndex(1), Color::System(SystemColor::kSelectedText)},
      {LColorSpec::FromIndex(2), Color::System(SystemColor::kDisabledControlText)},
      {LColorSpec::FromIndex(8), Color::System(SystemColor::kDisabledControlText)},
      {LColorSpec::FromIndex(3), Color::Rgb(255, 255, 255)},
      {LColorSpec::FromIndex(4), Color::Rgb(0, 0, 0)},
      {LColorSpec::FromIndex(5), Color::Rgb(128, 128, 128)},
      {LColorSpec::FromIndex(6), Color::System(SystemColor::kControlText)},
      {LColorSpec::FromIndex(7), Color::System(SystemColor::kSelectedControlText)},
      {LColorSpec::FromIndex(9), Color::System(SystemColor::kText)},
      {LColorSpec::FromRGB(1, 2, 3), Color::Rgb(1, 2, 3)},
  };
  for (const Case& c : cases) {
    // The message prints 0 for the null specification, which has no index to ask for.
    EXPECT_EQ(LTextStyle::TextColor(c.desc), c.color) << (c.desc ? c.desc->Index() : 0);
  }
}

TEST(TextStyle, DrawHandsTheRunOverInLocalCoordinatesAndSettersSayWhatChanged) {
  RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 200}));
  LTextStyle style;
  style.Draw(context);  // no text: nothing
  EXPECT_TRUE(surface.Calls().empty());

  EXPECT_TRUE(style.SetText("Level"));
  EXPECT_TRUE(style.SetColor(LColorSpec::FromRGB(9, 8, 7)));
  // This is a second object with the same values, so the setter has to compare what the
  // specifications hold and not their handles.
  EXPECT_FALSE(style.SetColor(LColorSpec::FromRGB(9, 8, 7)));  // an equal specification
  EXPECT_TRUE(style.SetAlignment(platform::TextAlign::kRight));
  EXPECT_TRUE(style.SetMode(platform::TextLayoutMode::kWrapped));
  EXPECT_FALSE(style.SetMode(platform::TextLayoutMode::kWrapped));
  LFont bold(platform::FontKind::kUser);
  bold.WithTrait(LFont::kBold);
  EXPECT_TRUE(style.SetFont(bold));
  // The setters answer false for a value already held, which lets a caller skip a needless redraw.
  EXPECT_FALSE(style.SetFont(bold));
  style.SetRect({0, 0, 50, 14});
  {
    // The rectangle is local, and the scope moves the origin by (10, 20): {0, 0, 50, 14} arrives
    // at the surface as {10, 20, 60, 34}.
    LOriginScope origin(context, 10, 20);
    style.Draw(context);
  }
  // The size is asserted because the next line indexes the first call. That reference points into
  // the surface's list, so it must not be used once ClearCalls has run below.
  ASSERT_EQ(surface.Calls().size(), 1u);
  const DrawCall& call = surface.Calls()[0];
  EXPECT_EQ(call.kind, DrawCall::Kind::kText);
  EXPECT_EQ(call.text, "Level");
  EXPECT_EQ(call.rect, (platform::Rect{10, 20, 60, 34}));
  EXPECT_EQ(call.color, Color::Rgb(9, 8, 7));
  EXPECT_EQ(call.align, platform::TextAlign::kRight);
  EXPECT_EQ(call.mode, platform::TextLayoutMode::kWrapped);
  EXPECT_TRUE(call.font.bold);
  EXPECT_EQ(call.font.kind, platform::FontKind::kUser);
  // The headless metrics give each character the same width, so the five letters of the text make
  // five times kCharWidth, whatever the font.
  EXPECT_EQ(style.GetWidth(), 5 * FixedTextMetrics::kCharWidth);

  // Without a font the text still measures, and nothing is drawn.
  EXPECT_TRUE(style.SetFont(LFont()));
  EXPECT_EQ(style.LineHeight(), FixedTextMetrics::kLineHeight);
  EXPECT_EQ(style.GetWidth(), 5 * FixedTextMetrics::kCharWidth);
  // The earlier draw is cleared away first, so an empty list afterwards speaks for the second draw
  // alone.
  surface.ClearCalls();
  style.Draw(context);
  EXPECT_TRUE(surface.Calls().empty());
}

}  // namespace

}  // namespace text_style_test
