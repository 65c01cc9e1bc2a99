// Image files decoded by the Qt backend and scaled into pictures.
#include "ui/draw/image_file.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <fstream>

#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace image_file_offscreen_test {

namespace {

uint32_t PixelAt(const LImage& image, int32_t x, int32_t y) {
  uint32_t word = 0;
  std::memcpy(&word, image.Pixels() + y * image.BytesPerRow() + x * 4, 4);
  return word;
}

TEST(ImageFile, KeepingTheAspectFitsTheImageAndCentresIt) {
  struct Case {
    int32_t image_width, image_height, width, height;
    bool keep;
    CLRect place;
  };
  const Case cases[] = {
      {100, 50, 40, 40, true, {0, 10, 40, 30}},   // wide: full width, centred down
      {50, 100, 40, 40, true, {10, 0, 30, 40}},   // tall: full height, centred across
      {100, 50, 40, 20, true, {0, 0, 40, 20}},    // the same shape: all of it
      {100, 50, 40, 40, false, {0, 0, 40, 40}},   // stretched
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LImageFile::ScaledPlace(c.image_width, c.image_height, c.width, c.height, c.keep), c.place)
        << c.image_width << "x" << c.image_height << " in " << c.width << "x" << c.height;
  }
}

TEST(ImageFile, OpensAnImageFileAndScalesItIntoAPicture) {
  file_test::TempTree tree;
  QImage red(100, 50, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(QString::fromStdString(tree.Path("red.png")), "PNG"));
  std::ofstream(tree.Path("notes.png")) << "not an image";

  LImageFile file;
  ASSERT_TRUE(file.Open(tree.Location("red.png")));
  EXPECT_EQ(file.Size(), (CLPoint{100, 50}));
  const LHandle<LBitmap> scaled = file.MakeScaled(40, 40, true, true);
  ASSERT_TRUE(LBitmap::IsValid(scaled));
  EXPECT_EQ(PixelAt(*scaled, 20, 5), 0u);  // above the image: transparent
  EXPECT_EQ(PixelAt(*scaled, 20, 20), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(*scaled, 20, 35), 0u);

  LHandle<LImage> picture;
  file.MakePicture(picture, 40, 40);
  EXPECT_EQ(picture->Width(), 40);
  EXPECT_TRUE(picture->IsValid());

  EXPECT_FALSE(file.Open(tree.Location("notes.png")));
  EXPECT_FALSE(file.Open(tree.Location("missing.png")));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(LBitmap::IsValid(file.MakeScaled(40, 40, true, true)));
  file.MakePicture(picture, 40, 40);
  EXPECT_EQ(picture.Get(), LImage::Null());
}

}  // namespace

}  // namespace image_file_offscreen_test
