#include "foundation/graphics/rgb.h"

#include <gtest/gtest.h>

namespace {

TEST(Rgb, SetSaturatesEachComponent) {
  LRGB rgb;
  rgb.Set(300, 255, 0);
  EXPECT_EQ(rgb, (LRGB{255, 255, 0}));
  rgb.Set(0xFFFFFFFFu, 256, 254);
  EXPECT_EQ(rgb, (LRGB{255, 255, 254}));
  EXPECT_FALSE(LRGB::Equals(rgb, LRGB{255, 255, 255}));
}

}  // namespace
