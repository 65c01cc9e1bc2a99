// The rectangle painter: its colour specification and draw mode reach the
// surface; a measuring context paints nothing.
#include "ui/draw/fill_rect.h"

#include <gtest/gtest.h>

#include "platform/headless/recording_draw_context.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace fill_rect_test {

namespace {

using platform::headless::RecordingDrawContext;

TEST(FillRect, PaintsItsSpecificationAndModeAndNothingWithoutASurface) {
  RecordingDrawContext surface;
  LDrawContext context(&surface, CLRegion::Create({0, 0, 100, 100}));
  LFillRect({5, 6, 7, 8}, LColorSpec::FromRGB(1, 2, 3), 1).Draw(context);
  LFillRect({5, 6, 7, 8}, LColorSpec::FromIndex(6)).Draw(context);
  ASSERT_EQ(surface.Calls().size(), 2u);
  EXPECT_EQ(surface.Calls()[0].rect, (platform::Rect{5, 6, 7, 8}));
  EXPECT_EQ(surface.Calls()[0].color, platform::Color::Rgb(1, 2, 3));
  EXPECT_EQ(surface.Calls()[0].blend, platform::BlendMode::kDifference);
  EXPECT_EQ(surface.Calls()[1].color,
            platform::Color::System(platform::SystemColor::kTextBackground));

  LDrawContext measuring(nullptr, CLRegion::Create({0, 0, 100, 100}));
  LFillRect({0, 0, 10, 10}, {}).Draw(measuring);  // nothing to paint on, nothing breaks
}

}  // namespace

}  // namespace fill_rect_test
