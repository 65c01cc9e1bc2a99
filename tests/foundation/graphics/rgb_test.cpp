/*
 * Checks that LRGB limits components to 0 to 255 and converts to and from the platform's float
 * colours without loss.
 */
#include "foundation/graphics/rgb.h"

#include <gtest/gtest.h>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rgb_test {

namespace {

TEST(Rgb, SetSaturatesEachComponent) {
  LRGB rgb;
  rgb.Set(300, 255, 0);
  EXPECT_EQ(rgb, (LRGB{255, 255, 0}));
  // Plain truncation to a byte would turn 256 into 0.
  rgb.Set(0xFFFFFFFFu, 256, 254);
  EXPECT_EQ(rgb, (LRGB{255, 255, 254}));
  EXPECT_FALSE(LRGB::Equals(rgb, LRGB{255, 255, 255}));
}

}  // namespace

namespace {

TEST(Rgb, PanelColoursRoundTripAndOutOfRangeComponentsAreClamped) {
  for (unsigned value = 0; value < 256; ++value) {
    const LRGB rgb = LRGB::Make(value, 255 - value, value / 2);
    EXPECT_EQ(FromPanelColor(ToPanelColor(rgb)), rgb);
  }
  EXPECT_EQ(ToPanelColor(LRGB{255, 0, 51}, 0.5f), (platform::PanelColor{1.0f, 0.0f, 0.2f, 0.5f}));
  EXPECT_EQ(FromPanelColor({-0.5f, 1.5f, std::nanf(""), 1.0f}), (LRGB{0, 255, 0}));
  // Scaling rounds to nearest: 0.5 * 255 = 127.5 gives 128, 0.499 gives 127.2 and so 127, 0.003
  // gives 0.77 and so 1.
  EXPECT_EQ(FromPanelColor({0.5f, 0.499f, 0.003f, 1.0f}), (LRGB{128, 127, 1}));
}

}  // namespace

}  // namespace rgb_test
