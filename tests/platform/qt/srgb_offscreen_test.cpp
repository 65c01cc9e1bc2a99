/*
 * Checks the conversion between QColor and four float sRGB components: HSV input comes out as red,
 * green, blue and alpha, and out-of-range input still gives a valid colour.
 */
#include "platform/qt/srgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace srgb_offscreen_test {

namespace {

TEST(QtColors, ConvertToAndFromFourSrgbComponents) {
  const auto red = platform::qt::ColorFromQColor(QColor::fromHsvF(0.0f, 1.0f, 1.0f, 0.5f));
  EXPECT_FLOAT_EQ(red[0], 1.0f);
  EXPECT_FLOAT_EQ(red[1], 0.0f);
  EXPECT_FLOAT_EQ(red[2], 0.0f);
  // QColor keeps 16 bits a channel, so 0.5 comes back slightly off, further than EXPECT_FLOAT_EQ
  // allows.
  EXPECT_NEAR(red[3], 0.5f, 1e-4f);

  const QColor back = platform::qt::ColorToQColor({0.25f, 0.5f, 1.0f, 1.0f});
  const auto components = platform::qt::ColorFromQColor(back);
  EXPECT_NEAR(components[0], 0.25f, 1e-4f);
  EXPECT_NEAR(components[1], 0.5f, 1e-4f);
  EXPECT_NEAR(components[2], 1.0f, 1e-4f);

  const QColor clamped =
      platform::qt::ColorToQColor({-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f});
  EXPECT_TRUE(clamped.isValid());
  // Below the range gives 0, above it 255, and NaN 0.
  EXPECT_EQ(clamped.red(), 0);
  EXPECT_EQ(clamped.green(), 255);
  EXPECT_EQ(clamped.blue(), 0);
}

}  // namespace

}  // namespace srgb_offscreen_test
