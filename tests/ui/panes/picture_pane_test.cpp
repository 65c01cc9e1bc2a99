// Picture panes: the fit modes, drawing into the placement, and what a new
// picture invalidates.
#include "ui/panes/picture_pane.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"
#include "ui/draw/bitmap.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace picture_pane_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

// The alpha flag decides whether the pane may count on the picture to hide what lies under it,
// which the erase test depends on.
LHandle<LImage> Picture(int32_t width, int32_t height, bool alpha = false) {
  LHandle<LBitmap> bitmap;
  LBitmap::Create(bitmap, width, height, 32, false, alpha ? LBitmap::kWithAlpha : 0);
  return bitmap;
}

// The pane is on screen and placed before the record is cleared, so tests start from an empty
// list.
struct Fixture {
  Fixture() {
    pane.ChangeState(LPaneState::kShown);
    pane.SetFrame({0, 0, 40, 40});
    frame.invalidations.clear();
  }
  RecordingOwner owner;
  TestFrame frame{&owner, {0, 0, 200, 100}};
  LPicturePane pane{&frame, &frame};
};

// Draws on a new surface each time and returns one rectangle for each call made. Comparing the
// list therefore also checks that the picture is drawn exactly once, or not at all.
std::vector<platform::Rect> Drawn(LPicturePane& pane) {
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
  pane.Draw(context);
  std::vector<platform::Rect> rects;
  for (const auto& call : surface.Calls()) rects.push_back(call.rect);
  return rects;
}

TEST(PicturePane, FitModesPlaceAndDrawThePicture) {
  Fixture f;
  f.pane.SetPicture(Picture(100, 50));
  struct Case {
    uint32_t mode;
    CLRect frame;
    platform::Rect drawn;
  };
  // Centring puts 100 x 50 at (40 - 100) / 2 = -30 and (40 - 50) / 2 = -5. Fitting scales it to 40
  // x 20, and the frame at (10, 10) shifts the result to y = 10 + 10 = 20.
  const Case cases[] = {
      {LPicturePane::kFill, {0, 0, 40, 40}, {0, 0, 40, 40}},
      {LPicturePane::kCentre, {0, 0, 40, 40}, {-30, -5, 70, 45}},
      {LPicturePane::kFit, {0, 0, 40, 40}, {0, 10, 40, 20 + 10}},  // 40 x 20 at y = 10
      {LPicturePane::kFit, {10, 10, 50, 50}, {10, 20, 50, 40}},
      {9, {0, 0, 40, 40}, {0, 0, 40, 40}},  // an unknown mode fills
  };
  for (const Case& c : cases) {
    f.pane.SetFitMode(c.mode);
    // The frame changes with the case, because the picture is drawn in the parent's coordinates
    // and has to move with the pane.
    f.pane.SetFrame(c.frame);
    EXPECT_EQ(Drawn(f.pane), (std::vector<platform::Rect>{c.drawn})) << "mode " << c.mode;
  }
  f.pane.SetPicture(Picture(16, 16));
  f.pane.SetFitMode(LPicturePane::kCentre);
  f.pane.SetFrame({0, 0, 40, 20});
  // (40 - 16) / 2 = 12 and (20 - 16) / 2 = 2: a picture smaller than the frame keeps its size.
  EXPECT_EQ(f.pane.Placement(), (CLRect{12, 2, 28, 18}));
  EXPECT_EQ(f.pane.PrefWidth(0), 16);
  // The preferred size is the picture's own, here even for a negative hint.
  EXPECT_EQ(f.pane.PrefHeight(-13), 16);
}

TEST(PicturePane, NoPictureOrAnInvalidOneIsTheNullPictureAndDrawsNothing) {
  Fixture f;
  // Picture() gives the shared null image and not a null pointer, so callers can use the result
  // without a check.
  EXPECT_EQ(f.pane.Picture().Get(), LImage::Null());
  f.pane.SetPicture(Picture(10, 10));
  f.pane.SetPicture(nullptr);
  EXPECT_EQ(f.pane.Picture().Get(), LImage::Null());
  // A bitmap of width 0 is refused, and setting the handle left by that counts as setting no
  // picture.
  LHandle<LBitmap> refused;
  LBitmap::Create(refused, 0, 10, 32, false, 0);
  f.pane.SetPicture(refused);
  EXPECT_EQ(f.pane.Picture().Get(), LImage::Null());
  EXPECT_TRUE(Drawn(f.pane).empty());
  EXPECT_EQ(f.pane.PrefWidth(0), 0);
  EXPECT_EQ(f.pane.HitTest({5, 5}), nullptr) << "click-through";
}

TEST(PicturePane, ANewPictureErasesWhatItDoesNotHide) {
  Fixture f;
  const LHandle<LImage> opaque = Picture(100, 50);
  f.pane.SetFitMode(LPicturePane::kFit);
  // The change of fit mode may invalidate too and must not be counted.
  f.frame.invalidations.clear();

  f.pane.SetPicture(opaque);
  f.pane.SetPicture(opaque);
  ASSERT_EQ(f.frame.invalidations.size(), 1u) << "the same picture does nothing";
  // Nothing was shown before, so there is no old area to erase.
  EXPECT_TRUE(f.frame.invalidations[0].erase.IsNull());
  EXPECT_EQ(f.frame.invalidations[0].redraw.Bounds(), (CLRect{0, 10, 40, 30}));

  f.pane.SetPicture(Picture(20, 40, true));  // (10, 0, 30, 40), with alpha
  ASSERT_EQ(f.frame.invalidations.size(), 2u);
  // The whole old rectangle is erased, including the middle part that the new picture covers,
  // because the old one would show through it.
  EXPECT_TRUE(f.frame.invalidations[1].erase == CLRegion::Create({0, 10, 40, 30}))
      << "a picture with alpha hides nothing of the old one";
  CLRegion redraw = CLRegion::Create({0, 10, 40, 30});
  redraw.Union(CLRect{10, 0, 30, 40});
  EXPECT_TRUE(f.frame.invalidations[1].redraw == redraw);

  f.pane.SetPicture(Picture(100, 50));
  ASSERT_EQ(f.frame.invalidations.size(), 3u);
  // The old area {10, 0, 30, 40} less the new {0, 10, 40, 30} leaves the parts above and below:
  // {10, 0, 30, 10} and {10, 30, 30, 40}.
  CLRegion uncovered = CLRegion::Create({10, 0, 30, 40});
  uncovered.Subtract(CLRect{0, 10, 40, 30});
  EXPECT_TRUE(f.frame.invalidations[2].erase == uncovered) << "an opaque picture hides what it covers";

  f.pane.ChangeState(LPaneState::kHide);
  // Hiding itself invalidates the pane, so the record is cleared after it.
  f.frame.invalidations.clear();
  f.pane.SetPicture(opaque);
  EXPECT_TRUE(f.frame.invalidations.empty());
  EXPECT_EQ(f.pane.Picture().Get(), opaque.Get()) << "a hidden pane only stores the picture";
}

}  // namespace

}  // namespace picture_pane_test
