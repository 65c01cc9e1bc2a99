// The list-box frame drawn by the Qt style into a bitmap: a frame on the
// pixels just outside the rectangle, the inside left alone.
#include "ui/draw/list_box_frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ui/draw/bitmap.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace list_box_frame_offscreen_test {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

uint32_t PixelAt(const LHandle<LBitmap>& bitmap, int32_t x, int32_t y) {
  uint32_t word = 0;
  std::memcpy(&word, bitmap->Pixels() + y * bitmap->BytesPerRow() + x * 4, 4);
  return word;
}

// The smallest rectangle holding every pixel that is not white.
CLRect Painted(const LHandle<LBitmap>& bitmap) {
  CLRect box{bitmap->Width(), bitmap->Height(), 0, 0};
  for (int32_t y = 0; y < bitmap->Height(); ++y) {
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      if (PixelAt(bitmap, x, y) == kWhite) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box.IsEmpty() ? CLRect{} : box;
}

LHandle<LBitmap> Framed(uint32_t flags) {
  LHandle<LBitmap> bitmap;
  LBitmap::CreateOpaque(bitmap, 64, 64);
  LBitmapContext context(bitmap);
  context.FillRect({0, 0, 64, 64}, LColor::FromGrey(4).Get(), 0);
  LListBoxFrame().Draw(context, {10, 12, 50, 40}, flags);
  return bitmap;
}

TEST(ListBoxFrameOffscreen, FramesTheRectangleFromOutside) {
  for (const uint32_t flags : {1u, 2u, 6u}) {
    SCOPED_TRACE(flags);
    const LHandle<LBitmap> bitmap = Framed(flags);
    // The frame's outline lies on the pixels just outside the rectangle.
    EXPECT_EQ(Painted(bitmap), (CLRect{9, 11, 51, 41}));
    EXPECT_NE(PixelAt(bitmap, 9, 25), kWhite);
    EXPECT_NE(PixelAt(bitmap, 50, 25), kWhite);
    EXPECT_NE(PixelAt(bitmap, 30, 11), kWhite);
    EXPECT_NE(PixelAt(bitmap, 30, 40), kWhite);
    EXPECT_EQ(PixelAt(bitmap, 30, 25), kWhite);
  }
  // The focused frame shows its focus on the outline.
  EXPECT_NE(PixelAt(Framed(6), 9, 25), PixelAt(Framed(2), 9, 25));
  EXPECT_TRUE(Painted(Framed(0)).IsEmpty());
}

}  // namespace

}  // namespace list_box_frame_offscreen_test
