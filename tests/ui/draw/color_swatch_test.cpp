// Colour swatches: every pixel holds the colour; a size that is not positive
// gives no picture.
#include "ui/draw/color_swatch.h"

#include <gtest/gtest.h>

#include <cstring>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace color_swatch_test {

TEST(ColorSwatch, EveryPixelHoldsTheColour) {
  LHandle<LImage> picture;
  LHandle<LImage>& made = MakeColorSwatch(picture, 5, 3, LRGB{0x12, 0x34, 0x56});
  EXPECT_EQ(&made, &picture);
  ASSERT_TRUE(picture && picture->IsValid());
  EXPECT_EQ(picture->Width(), 5);
  EXPECT_EQ(picture->Height(), 3);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, picture->Pixels() + y * picture->BytesPerRow() + 4 * x, sizeof pixel);
      EXPECT_EQ(pixel & 0xffffffu, 0x123456u) << x << "," << y;
    }
  }
  MakeColorSwatch(picture, 0, 3, LRGB{});
  EXPECT_FALSE(picture);
}

}  // namespace color_swatch_test
