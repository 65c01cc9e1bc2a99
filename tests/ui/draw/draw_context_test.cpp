// The drawing context over the recording surface: nested origin scopes, clip
// scopes in local coordinates, the empty clip, colours and draw modes.
#include "ui/draw/draw_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/recording_draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace draw_context_test {

namespace {

using platform::headless::DrawCall;
using platform::headless::RecordingDrawContext;

// Each scope undoes itself when its block ends, so the braces decide which origin and clip every
// check sees. The offsets add up, 10 + 3 across and 5 + 3 down, giving {13, 8}.
TEST(DrawContext, NestedOriginScopesAddUpAndCloseBackToTheStart) {
  RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 200}));
  {
    LOriginScope outer(context, 10, 5);
    {
      LOriginScope inner(context, 3, 3);
      EXPECT_EQ(context.Origin(), (CLPoint{13, 8}));
      EXPECT_EQ(surface.Translation(), (platform::Point{13, 8}));
      // A clip scope opened here intersects in the inner local coordinates.
      LClipScope clip(context, CLRegion::Create({0, 0, 20, 10}));
      EXPECT_EQ(context.ApplyOffset(), CLRegion::Create({0, 0, 20, 10}));
      // The fill reaches past the local clip {0, 0, 20, 10} on purpose, so that its rectangle and
      // its visible area differ below.
      context.FillRect({5, 5, 50, 50}, nullptr, 0);
    }
    // Back in the outer coordinates the clip is the whole area again.
    EXPECT_EQ(context.ApplyOffset(), CLRegion::Create({-10, -5, 190, 195}));
  }
  EXPECT_EQ(context.Origin(), (CLPoint{0, 0}));
  EXPECT_EQ(surface.Translation(), (platform::Point{0, 0}));
  EXPECT_EQ(context.ApplyOffset(), CLRegion::Create({0, 0, 200, 200}));
  EXPECT_EQ(surface.SavedStates(), 0u);

  ASSERT_EQ(surface.Calls().size(), 1u);
  const DrawCall& fill = surface.Calls()[0];
  // Local {5, 5, 50, 50} moved by {13, 8}. The surface gets the whole rectangle, not one cut to
  // the clip.
  EXPECT_EQ(fill.rect, (platform::Rect{18, 13, 63, 58}));
  // The clip was moved by the same origin: {0, 0, 20, 10} becomes {13, 8, 33, 18}.
  EXPECT_EQ(fill.clip, (std::vector<platform::Rect>{{13, 8, 33, 18}}));
  // The overlap of the two: left and top come from the fill (18, 13), right and bottom from the
  // clip (33, 18).
  EXPECT_EQ(fill.VisibleArea(), (std::vector<platform::Rect>{{18, 13, 33, 18}}));
  EXPECT_EQ(fill.color, platform::Color::Rgb(0, 0, 0));  // no colour: opaque black
}

TEST(DrawContext, NullClipPaintsNothing) {
  RecordingDrawContext surface;
  // A default-constructed region is an empty clip, not a missing one that would let everything
  // through.
  LDrawContext context(&surface, CLRegion());
  context.FillRect({0, 0, 10, 10}, nullptr, 0);
  // The fill still reaches the surface as a call; only its visible area shows that nothing is
  // painted.
  ASSERT_EQ(surface.Calls().size(), 1u);
  EXPECT_TRUE(surface.Calls()[0].VisibleArea().empty());

  // A clip scope outside the area leaves nothing either.
  LDrawContext wide(&surface, CLRegion::Create({0, 0, 100, 100}));
  LClipScope clip(wide, CLRegion::Create({200, 200, 300, 300}));
  // Both contexts record on the same surface, so the first fill has to go or index 0 below would
  // still be the old call.
  surface.ClearCalls();
  wide.FillRect({0, 0, 100, 100}, nullptr, 0);
  ASSERT_EQ(surface.Calls().size(), 1u);
  EXPECT_TRUE(surface.Calls()[0].VisibleArea().empty());
}

TEST(DrawContext, TextIsDrawnInLocalCoordinatesInsideTheClip) {
  RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
  LOriginScope origin(context, 20, 10);
  // Opened after the origin scope, so the clip is local to {20, 10} and covers {20, 10, 50, 24} on
  // the surface.
  LClipScope clip(context, CLRegion::Create({0, 0, 30, 14}));
  platform::TextRun run;
  run.text = "Dimmer";
  run.rect = {2, 0, 60, 14};
  context.DrawText(run);
  run.text = "";
  context.DrawText(run);  // nothing to draw
  // Two runs were drawn but one call is recorded: the empty text never reaches the surface.
  ASSERT_EQ(surface.Calls().size(), 1u);
  const DrawCall& text = surface.Calls()[0];
  EXPECT_EQ(text.kind, DrawCall::Kind::kText);
  EXPECT_EQ(text.text, "Dimmer");
  // {2, 0, 60, 14} moved by {20, 10}; the right edge stays at 80 although the clip ends at 50.
  EXPECT_EQ(text.rect, (platform::Rect{22, 10, 80, 24}));
  EXPECT_EQ(text.clip, (std::vector<platform::Rect>{{20, 10, 50, 24}}));
  // Both scopes are still open here, so an open scope leaves no saved state behind on the surface.
  EXPECT_EQ(surface.SavedStates(), 0u);
}

TEST(DrawContext, ColoursAndDrawModesReachThePlatform) {
  using platform::BlendMode;
  using platform::Color;
  using platform::SystemColor;
  struct Case {
    const char* what;
    LHandle<LColor> color;
    uint32_t mode;
    Color want_color;
    BlendMode want_mode;
  };
  // Modes 1, 2 and 3 select difference, multiply and screen; 0 and 4 both give normal.
  const Case cases[] = {
      {"standard 0 is the window background", LColor::FromIndex(0), 0,
       Color::System(SystemColor::kWindowBackground), BlendMode::kNormal},
      {"standard 3 is the selection", LColor::FromIndex(3), 1,
       Color::System(SystemColor::kSelectedTextBackground), BlendMode::kDifference},
      {"standard 5 is the focus indicator", LColor::FromIndex(5), 2,
       Color::System(SystemColor::kFocusIndicator), BlendMode::kMultiply},
      {"standard 7 is text", LColor::FromIndex(7), 3, Color::System(SystemColor::kText),
       BlendMode::kScreen},
      {"standard 8 paints its RGB bytes", LColor::FromIndex(8), 4, Color::Rgb(0, 0, 0),
       BlendMode::kNormal},
      {"grey level 2", LColor::FromGrey(2), 0, Color::Rgb(128, 128, 128), BlendMode::kNormal},
      {"RGB with alpha", LColor::FromRGBA({10, 20, 30}, 0, 0.5f), 0, Color::Rgb(10, 20, 30, 0.5f),
       BlendMode::kNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh surface for each case keeps index 0 the call of that case.
    RecordingDrawContext surface;
    LDrawContext context(&surface, CLRegion::Create({0, 0, 10, 10}));
    context.FillRect({0, 0, 10, 10}, c.color.Get(), c.mode);
    ASSERT_EQ(surface.Calls().size(), 1u);
    EXPECT_EQ(surface.Calls()[0].color, c.want_color);
    EXPECT_EQ(surface.Calls()[0].blend, c.want_mode);
  }
}

}  // namespace

}  // namespace draw_context_test
