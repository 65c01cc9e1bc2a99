// Image panes: where each placement mode puts a picture, what a new picture
// or mode invalidates, and how the picture is drawn.
#include "ui/panes/image_pane.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"
#include "tests/support/pane_support.h"
#include "ui/draw/bitmap.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace image_pane_test {

namespace {

using pane_support::RecordingOwner;
using pane_support::TestFrame;

// The size is all the tests need from the picture, so its pixels are never filled in here. The
// bitmap handle converts to an image handle on return.
LHandle<LImage> Picture(int32_t width, int32_t height) {
  LHandle<LBitmap> bitmap;
  LBitmap::CreateOpaque(bitmap, width, height);
  return bitmap;
}

// A pane of 40 x 40 that is already on screen, with the record emptied, so a test sees just the
// invalidations it causes itself.
struct Fixture {
  Fixture() {
    pane.ChangeState(LPaneState::kShown);
    pane.SetFrame({0, 0, 40, 40});
    frame.invalidations.clear();
  }
  // The order matters: the frame takes the owner's address and the pane takes the frame's, and
  // destruction runs the other way round.
  RecordingOwner owner;
  TestFrame frame{&owner, {0, 0, 200, 100}};
  LImagePane pane{&frame, &frame};
};

TEST(ImagePane, EachPlacementModePutsTheImageWhereItSays) {
  Fixture f;
  f.pane.SetImage(Picture(100, 50));
  struct Case {
    uint32_t mode;
    CLRect expected;
  };
  // For 100 x 50 in 40 x 40, the natural size starts at (40 - 100) / 2 = -30 and (40 - 50) / 2 =
  // -5. Fitting scales by 40 / 100 to 40 x 20 and centres that at y = 10. Stretching ignores the
  // proportions.
  const Case cases[] = {
      {LImagePane::kNaturalCentred, {-30, -5, 70, 45}},  // larger than the pane
      {LImagePane::kFitCentred, {0, 10, 40, 30}},
      {LImagePane::kStretched, {0, 0, 40, 40}},
      {7, {-30, -5, 70, 45}},  // an unknown mode centres
  };
  for (const Case& c : cases) {
    f.pane.SetPlacement(c.mode);
    EXPECT_EQ(f.pane.ImageRect(), c.expected) << "mode " << c.mode;
  }
  // The reported size is the picture's own and does not follow the placement; the last mode set
  // does not scale it.
  EXPECT_EQ(f.pane.ImageWidth(), 100);
  EXPECT_EQ(f.pane.ImageHeight(), 50);

  f.pane.SetImage({});
  EXPECT_EQ(f.pane.ImageRect(), (CLRect{20, 20, 20, 20})) << "no image places 0 x 0 at the centre";
}

TEST(ImagePane, ANewImageErasesOnlyTheOldAreaItNoLongerCovers) {
  Fixture f;
  // Set before the pictures and cleared from the record, since a change of placement invalidates
  // too.
  f.pane.SetPlacement(LImagePane::kFitCentred);
  f.frame.invalidations.clear();
  f.pane.SetImage(Picture(100, 50));  // (0, 10, 40, 30)
  // 20 x 40 already fits the pane's height, so it keeps its size and is centred at (40 - 20) / 2 =
  // 10.
  f.pane.SetImage(Picture(20, 40));   // (10, 0, 30, 40)
  ASSERT_EQ(f.frame.invalidations.size(), 2u);
  EXPECT_TRUE(f.frame.invalidations[0].erase.IsNull()) << "nothing was shown before";
  EXPECT_EQ(f.frame.invalidations[0].redraw.Bounds(), (CLRect{0, 10, 40, 30}));

  // The old area less the new one leaves two strips, {0, 10, 10, 30} and {30, 10, 40, 30}. Only
  // they need the background again; the redraw area is these strips plus the new picture's
  // rectangle.
  CLRegion erase = CLRegion::Create({0, 10, 40, 30});
  erase.Subtract(CLRect{10, 0, 30, 40});
  CLRegion redraw = erase;
  redraw.Union(CLRect{10, 0, 30, 40});
  EXPECT_TRUE(f.frame.invalidations[1].erase == erase);
  EXPECT_TRUE(f.frame.invalidations[1].redraw == redraw);

  // The natural size sticks out of the pane: only the pane's part counts.
  f.pane.SetPlacement(LImagePane::kNaturalCentred);
  f.frame.invalidations.clear();
  f.pane.SetImage(Picture(100, 50));
  ASSERT_EQ(f.frame.invalidations.size(), 1u);
  // The picture's rectangle is {-30, -5, 70, 45}, cut here to the pane's frame.
  EXPECT_EQ(f.frame.invalidations[0].redraw.Bounds(), (CLRect{0, 0, 40, 40}));
}

TEST(ImagePane, PlacementRedrawsAndErasesWhileSmoothingOnlyRedraws) {
  Fixture f;
  // These two calls repeat the values a new pane starts with, so they must leave the record empty.
  f.pane.SetPlacement(LImagePane::kNaturalCentred);
  f.pane.SetSmooth(false);
  EXPECT_TRUE(f.frame.invalidations.empty()) << "unchanged values";
  f.pane.SetPlacement(LImagePane::kStretched);
  f.pane.SetSmooth(true);
  ASSERT_EQ(f.frame.invalidations.size(), 2u);
  // The fixture's pane has no picture here, and a new placement still erases its whole frame.
  EXPECT_EQ(f.frame.invalidations[0].erase.Bounds(), (CLRect{0, 0, 40, 40}));
  EXPECT_EQ(f.frame.invalidations[1].redraw.Bounds(), (CLRect{0, 0, 40, 40}));
  // Smoothing changes how the picture's pixels look but not where they lie, so nothing is
  // uncovered.
  EXPECT_TRUE(f.frame.invalidations[1].erase.IsNull());
}

TEST(ImagePane, DrawsTheWholeImageIntoItsRectangleWithTheModeAndQuality) {
  Fixture f;
  f.pane.SetImage(Picture(100, 50));
  f.pane.SetPlacement(LImagePane::kFitCentred);
  f.pane.SetSmooth(true);
  f.pane.SetDrawMode(2);
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 100}));
  f.pane.Draw(context);
  // The picture goes out in one call with its full size; scaling is left to the destination
  // rectangle.
  ASSERT_EQ(surface.Calls().size(), 1u);
  const auto& call = surface.Calls()[0];
  EXPECT_EQ(call.kind, platform::headless::DrawCall::Kind::kImage);
  EXPECT_EQ(call.rect, (platform::Rect{0, 10, 40, 30}));
  EXPECT_EQ(call.image_size, (platform::Size{100, 50}));
  // Draw mode 2 reaches the surface as multiply, and the smooth flag as high quality on the line
  // below.
  EXPECT_EQ(call.blend, platform::BlendMode::kMultiply);
  EXPECT_EQ(call.quality, platform::ImageQuality::kHigh);

  // Emptied first, so that the call from the previous drawing cannot be taken for a new one.
  surface.ClearCalls();
  f.pane.SetImage({});
  f.pane.Draw(context);
  EXPECT_TRUE(surface.Calls().empty()) << "no image, nothing drawn";
}

TEST(ImagePainter, MapsTheSourceOntoTheDestinationAndCutsAtIt) {
  LImagePainter painter;
  painter.image = Picture(100, 50);
  painter.source = {50, 0, 100, 50};  // the right half
  painter.destination = {10, 10, 60, 60};
  platform::headless::RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 200, 200}));
  painter.Draw(context);
  ASSERT_EQ(surface.Calls().size(), 1u);
  // Source and destination are both 50 x 50, so the scale is 1. The whole picture is placed so
  // that its x = 50 lands on 10: it starts at 10 - 50 = -40 and ends at 60.
  EXPECT_EQ(surface.Calls()[0].rect, (platform::Rect{-40, 10, 60, 60}));
  ASSERT_TRUE(surface.Calls()[0].clip.has_value());
  // The clip cuts off the left half, which would otherwise be painted from x = -40 to 10.
  EXPECT_EQ(*surface.Calls()[0].clip, (std::vector<platform::Rect>{{10, 10, 60, 60}}));
  EXPECT_EQ(surface.Calls()[0].quality, platform::ImageQuality::kDefault);
}

}  // namespace

}  // namespace image_pane_test
