// Pictures decoded by the Qt backend: PNG resources, their outline in a
// rectangle, and drawing them.
#include "ui/draw/picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <vector>

#include "ui/draw/bitmap.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace picture_offscreen_test {

namespace {

// Encodes the image in memory: the buffer writes into the byte array, which is then copied out as
// resource data.
std::vector<uint8_t> PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Rows are stepped by BytesPerRow rather than by width times 4, and memcpy reads the word without
// relying on alignment. Nothing checks the range, so x and y must lie inside the image.
uint32_t PixelAt(const LImage& image, int32_t x, int32_t y) {
  uint32_t word = 0;
  std::memcpy(&word, image.Pixels() + y * image.BytesPerRow() + x * 4, 4);
  return word;
}

TEST(PngImage, LoadsItsResourceAndAnythingElseGivesTheNullPicture) {
  QImage red(6, 4, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  LResMemSource source;
  source.Add(LPngImage::kResType, "red", PngBytes(red));
  // Begins like a PNG signature but cannot be decoded, so the resource is found and still gives no
  // picture.
  source.Add(LPngImage::kResType, "broken", {0x89, 'P', 'N', 'G', 1, 2, 3});

  LHandle<LImage> picture;
  LImage::SetChecked(picture, new LPngImage("red", &source));
  ASSERT_TRUE(picture->IsValid());
  EXPECT_EQ(picture->Width(), 6);
  EXPECT_EQ(picture->Height(), 4);
  // The last pixel of the 6 x 4 image; the word reads alpha, red, green, blue from the high byte
  // down.
  EXPECT_EQ(PixelAt(*picture, 5, 3), 0xFFFF0000u);

  for (const char* name : {"broken", "missing"}) {
    // The handle still holds a picture from before, the valid red one the first time round, so
    // this also shows that a failed load replaces it.
    LImage::SetChecked(picture, new LPngImage(name, &source));
    EXPECT_EQ(picture.Get(), LImage::Null()) << name;
  }
}

TEST(PngImage, OutlineIsItsRectangleAndItDrawsScaledIntoIt) {
  QImage green(2, 2, QImage::Format_ARGB32);
  green.fill(QColor(0, 200, 0));
  LResMemSource source;
  source.Add(LPngImage::kResType, "green", PngBytes(green));
  const LHandle<LImage> picture(new LPngImage("green", &source));

  const CLRect place{4, 4, 12, 10};
  EXPECT_EQ(PictureRegionIn(*picture, place), CLRegion::Create(place));
  EXPECT_TRUE(PictureClipRegionIn(*picture, place).IsNull());
  EXPECT_TRUE(PictureRegionIn(*LImage::Null(), place).IsNull());

  LHandle<LBitmap> bitmap;
  LBitmap::CreateOpaque(bitmap, 16, 16);
  {
    LBitmapContext context(bitmap);
    DrawPicture(context, *picture, place);
    // Covers the whole bitmap, so anything painted here would upset the pixel checks below.
    DrawPicture(context, *LImage::Null(), {0, 0, 16, 16});  // nothing
  }
  // Green 200 is 0xC8. Right and bottom edges are exclusive: {4, 4} and {11, 9} are the corner
  // pixels inside, while {12, 9} and {3, 3} lie just outside and keep the black background.
  EXPECT_EQ(PixelAt(*bitmap, 4, 4), 0xFF00C800u);
  EXPECT_EQ(PixelAt(*bitmap, 11, 9), 0xFF00C800u);
  EXPECT_EQ(PixelAt(*bitmap, 12, 9), 0xFF000000u);
  EXPECT_EQ(PixelAt(*bitmap, 3, 3), 0xFF000000u);
}

}  // namespace

}  // namespace picture_offscreen_test
