// Cursors made by the Qt backend from PNG resources and their hot spots.
#include "ui/draw/res_cursor.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace res_cursor_offscreen_test {

namespace {

// A 16 x 12 PNG, with an 'hsPT' chunk holding `hot_spot` (four bytes, or
// fewer when cut) right after the header chunk.
std::vector<uint8_t> CursorPng(std::vector<uint8_t> hot_spot) {
  QImage image(16, 12, QImage::Format_ARGB32);
  image.fill(QColor(0, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  std::vector<uint8_t> png(bytes.begin(), bytes.end());
  if (hot_spot.empty()) return png;
  std::vector<uint8_t> chunk = {0, 0, 0, static_cast<uint8_t>(hot_spot.size()), 'h', 's', 'P', 'T'};
  chunk.insert(chunk.end(), hot_spot.begin(), hot_spot.end());
  chunk.insert(chunk.end(), 4, 0);  // CRC, not checked
  png.insert(png.begin() + 8 + 25, chunk.begin(), chunk.end());  // after the signature and IHDR
  return png;
}

TEST(ResCursorQt, APictureCursorTakesItsHotSpotClampedIntoThePicture) {
  LResMemSource source;
  source.Add(LResCursor::kResType, "none", CursorPng({}));
  source.Add(LResCursor::kResType, "at5x10", CursorPng({0, 5, 0, 10}));
  source.Add(LResCursor::kResType, "outside", CursorPng({0, 200, 0, 200}));
  source.Add(LResCursor::kResType, "short", CursorPng({0, 5}));
  struct Case {
    const char* name;
    platform::Point hot_spot;
  };
  const Case cases[] = {{"none", {0, 0}}, {"at5x10", {5, 10}}, {"outside", {15, 11}}, {"short", {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LResCursor cursor(c.name, &source);
    ASSERT_TRUE(cursor.IsValid());
    ASSERT_NE(cursor.Image(), nullptr);
    EXPECT_EQ(cursor.Image()->HotSpot(), c.hot_spot);
    cursor.Set();
    EXPECT_EQ(platform::CurrentCursorImage(), cursor.Image());
  }
  EXPECT_EQ(platform::CurrentCursorImage(), nullptr) << "a cursor that went is no longer current";
  platform::SetCursorShape(platform::CursorShape::kArrow);
}

}  // namespace

}  // namespace res_cursor_offscreen_test
