// Bitmaps painted through the Qt backend: row layouts, the scopes and
// painters of the drawing context checked pixel by pixel in a 64 x 64 bitmap.
#include "ui/draw/bitmap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <cstring>

#include "ui/draw/painters.h"
#include "ui/draw/path.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace bitmap_offscreen_test {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// The 32-bit word of a pixel of a 32-bit bitmap.
uint32_t PixelAt(const LHandle<LBitmap>& bitmap, int32_t x, int32_t y) {
  uint32_t word = 0;
  std::memcpy(&word, bitmap->Pixels() + y * bitmap->BytesPerRow() + x * 4, 4);
  return word;
}

// The smallest rectangle holding every pixel that is not `background`.
CLRect Painted(const LHandle<LBitmap>& bitmap, uint32_t background) {
  CLRect box{bitmap->Width(), bitmap->Height(), 0, 0};
  for (int32_t y = 0; y < bitmap->Height(); ++y) {
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      if (PixelAt(bitmap, x, y) == background) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box.IsEmpty() ? CLRect{} : box;
}

LHandle<LBitmap> WhiteBitmap() {
  LHandle<LBitmap> bitmap;
  LBitmap::CreateOpaque(bitmap, 64, 64);
  LBitmapContext context(bitmap);
  context.FillRect({0, 0, 64, 64}, LColor::FromGrey(4).Get(), 0);
  return bitmap;
}

TEST(Bitmap, RowsArePaddedToSixteenBytes) {
  struct Case {
    int32_t width, depth;
    bool grey;
    int32_t row_bytes;
  };
  const Case cases[] = {
      {10, 32, false, 48},  // 40 bytes, padded
      {10, 16, false, 32},  // 20 bytes, padded
      {10, 8, true, 16},    // 10 bytes, padded
      {16, 32, false, 64},  // already a multiple of 16
      {0, 32, false, 0},    // nothing to hold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LBitmap::RowBytes(c.width, c.depth, c.grey), c.row_bytes) << c.width << "x" << c.depth;
  }
  LHandle<LBitmap> bitmap;
  LBitmap::Create(bitmap, 10, 10, 32, false, 0);
  ASSERT_TRUE(LBitmap::IsValid(bitmap));
  EXPECT_EQ(bitmap->BytesPerRow(), 48);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap->Pixels()) % 16, 0u);
  EXPECT_EQ(PixelAt(bitmap, 9, 9), kBlack);  // opaque bitmaps start black

  LBitmap::Create(bitmap, 10, 10, 32, false, LBitmap::kWithAlpha);
  EXPECT_EQ(bitmap->Format(), platform::PixelFormat::kArgb32Premultiplied);
  EXPECT_EQ(PixelAt(bitmap, 0, 0), 0u);  // transparent

  LBitmap::Create(bitmap, 10, 10, 4, true, 0);  // a grey depth nothing can paint on
  EXPECT_FALSE(LBitmap::IsValid(bitmap));
  LBitmap::Create(bitmap, 0, 10, 32, false, 0);
  EXPECT_FALSE(LBitmap::IsValid(bitmap));
}

TEST(BitmapContext, NestedOriginScopesPaintInTheInnerCoordinatesAndCloseBackToTheStart) {
  LHandle<LBitmap> bitmap = WhiteBitmap();
  {
    LBitmapContext context(bitmap);
    EXPECT_TRUE(bitmap->IsLocked());
    LOriginScope outer(context, 10, 5);
    {
      LOriginScope inner(context, 3, 3);
      // A clip scope here is in the inner coordinates: 13..17 x 8..10.
      LClipScope clip(context, CLRegion::Create({0, 0, 4, 2}));
      context.FillRect({-5, -5, 50, 50}, nullptr, 0);
    }
    // Back in the outer coordinates, with the whole bitmap as clip again.
    context.FillRect({40, 40, 42, 42}, nullptr, 0);
  }
  EXPECT_FALSE(bitmap->IsLocked());
  EXPECT_EQ(PixelAt(bitmap, 13, 8), kBlack);
  EXPECT_EQ(PixelAt(bitmap, 16, 9), kBlack);
  EXPECT_EQ(PixelAt(bitmap, 17, 9), kWhite);
  EXPECT_EQ(PixelAt(bitmap, 13, 10), kWhite);
  EXPECT_EQ(PixelAt(bitmap, 50, 45), kBlack);
  EXPECT_EQ(PixelAt(bitmap, 52, 47), kWhite);

  // Both scopes closed: local is the bitmap's own coordinates again.
  LBitmapContext context(bitmap);
  context.FillRect({0, 0, 1, 1}, nullptr, 0);
  EXPECT_EQ(PixelAt(bitmap, 0, 0), kBlack);
}

TEST(BitmapContext, EmptyClipsAndEmptyFramesPaintNothing) {
  LHandle<LBitmap> bitmap = WhiteBitmap();
  {
    LBitmapContext context(bitmap);
    {
      LClipScope clip(context, CLRegion());  // the null region
      context.FillRect({0, 0, 64, 64}, nullptr, 0);
      LRegionFill(CLRegion::Create({0, 0, 64, 64}), LHandle<LColor>()).Fill(context);
    }
    LRectFrame frame({4, 4, 20, 20}, LHandle<LColor>());
    frame.inset = {0, 0};
    frame.Draw(context);
  }
  EXPECT_EQ(Painted(bitmap, kWhite), CLRect{});

  // The default inset paints a one-pixel frame just inside the rectangle.
  {
    LBitmapContext context(bitmap);
    LRectFrame({4, 4, 20, 20}, LHandle<LColor>()).Draw(context);
  }
  EXPECT_EQ(Painted(bitmap, kWhite), (CLRect{4, 4, 20, 20}));
  EXPECT_EQ(PixelAt(bitmap, 4, 10), kBlack);
  EXPECT_EQ(PixelAt(bitmap, 19, 19), kBlack);
  EXPECT_EQ(PixelAt(bitmap, 5, 5), kWhite);
}

TEST(BitmapContext, DifferenceModeInvertsAndLeavesTheNextPaintNormal) {
  LHandle<LBitmap> bitmap = WhiteBitmap();
  {
    LBitmapContext context(bitmap);
    const LHandle<LColor> colour = LColor::FromRGB(LRGB{10, 20, 30});
    context.FillRect({0, 0, 32, 64}, colour.Get(), 0);
    const LHandle<LColor> white = LColor::FromGrey(4);
    LRectListFill rects;
    const CLRect list[] = {{0, 0, 16, 16}, {40, 0, 48, 8}};
    rects.rects = list;
    rects.color = white;
    rects.draw_mode = 1;  // difference
    rects.Draw(context);
    context.FillRect({0, 40, 8, 48}, colour.Get(), 4);  // an unknown mode paints as normal
  }
  EXPECT_EQ(PixelAt(bitmap, 0, 0), 0xFFF5EBE1u);   // 255 - (10, 20, 30)
  EXPECT_EQ(PixelAt(bitmap, 20, 20), 0xFF0A141Eu);  // untouched colour
  EXPECT_EQ(PixelAt(bitmap, 44, 4), kBlack);        // white minus white
  EXPECT_EQ(PixelAt(bitmap, 4, 44), 0xFF0A141Eu);
}

TEST(BitmapContext, StandardColoursFollowThePaletteInForceWhenDrawn) {
  const QPalette original = QApplication::palette();
  LHandle<LBitmap> bitmap = WhiteBitmap();
  const LHandle<LColor> text = LColor::FromIndex(7);
  QPalette palette = original;
  palette.setColor(QPalette::Text, QColor(200, 0, 0));
  QApplication::setPalette(palette);
  {
    LBitmapContext context(bitmap);
    context.FillRect({0, 0, 2, 2}, text.Get(), 0);
  }
  palette.setColor(QPalette::Text, QColor(0, 0, 200));
  QApplication::setPalette(palette);
  {
    LBitmapContext context(bitmap);
    context.FillRect({2, 0, 4, 2}, text.Get(), 0);
    // Index 8 is no standard colour: its own bytes.
    context.FillRect({4, 0, 6, 2}, LColor::FromIndex(8).Get(), 0);
  }
  QApplication::setPalette(original);
  EXPECT_EQ(PixelAt(bitmap, 0, 0), 0xFFC80000u);
  EXPECT_EQ(PixelAt(bitmap, 2, 0), 0xFF0000C8u);
  EXPECT_EQ(PixelAt(bitmap, 4, 0), kBlack);
}

TEST(BitmapContext, PathsFillTheirOutlineAndBitmapsDrawAsPictures) {
  LHandle<LBitmap> bitmap = WhiteBitmap();
  LHandle<LPath> path;
  LPath::MoveTo(path, {1, 1});  // a null handle takes nothing
  EXPECT_EQ(LPath::Bounds(path), CLRect{});
  LPath::Create(path);
  LPath::MoveTo(path, {10, 10});
  LPath::LineTo(path, {20, 10});
  LPath::LineTo(path, {20, 20});
  LPath::LineTo(path, {10, 20});
  LPath::Close(path);
  LPath::AddEllipseInRect(path, {30, 30, 50, 40});
  EXPECT_EQ(LPath::Bounds(path), (CLRect{10, 10, 50, 40}));

  LHandle<LBitmap> swatch;
  LBitmap::CreateOpaque(swatch, 4, 4);
  {
    LBitmapContext context(swatch);
    context.FillRect({0, 0, 4, 4}, LColor::FromRGB(LRGB{0, 200, 0}).Get(), 0);
  }
  {
    LBitmapContext context(bitmap);
    LPath::Fill(path, context, nullptr, 0);
    LBitmap::Draw(swatch, context, {56, 56, 64, 64});  // scaled up twice
  }
  EXPECT_EQ(PixelAt(bitmap, 10, 10), kBlack);
  EXPECT_EQ(PixelAt(bitmap, 19, 19), kBlack);
  EXPECT_EQ(PixelAt(bitmap, 20, 20), kWhite);
  EXPECT_EQ(PixelAt(bitmap, 40, 35), kBlack);  // the ellipse's middle
  EXPECT_EQ(PixelAt(bitmap, 30, 30), kWhite);  // outside its curve
  EXPECT_EQ(PixelAt(bitmap, 60, 60), 0xFF00C800u);
  EXPECT_EQ(Painted(bitmap, kWhite), (CLRect{10, 10, 64, 64}));
}

}  // namespace

TEST(BitmapContext, ALineThreePixelsWideCoversThreeRowsAlongItsLength) {
  struct Case {
    CLPoint start, end;
    int32_t first, last;  // the rows (or columns) across the line that it covers
  };
  const Case cases[] = {
      {{10, 20}, {40, 20}, 19, 21},  // horizontal
      {{30, 5}, {30, 50}, 29, 31},   // vertical
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y);
    LHandle<LBitmap> bitmap = WhiteBitmap();
    {
      LBitmapContext context(bitmap);
      LLine(c.start, c.end, LColor::FromGrey(0), 3).Draw(context);
    }
    const CLRect painted = Painted(bitmap, kWhite);
    const bool horizontal = c.start.y == c.end.y;
    EXPECT_EQ(horizontal ? painted.top : painted.left, c.first);
    EXPECT_EQ(horizontal ? painted.bottom : painted.right, c.last + 1);
    EXPECT_LE(horizontal ? painted.left : painted.top, horizontal ? c.start.x : c.start.y);
    EXPECT_GE(horizontal ? painted.right : painted.bottom, horizontal ? c.end.x : c.end.y);
    const CLPoint middle{(c.start.x + c.end.x) / 2, (c.start.y + c.end.y) / 2};
    EXPECT_EQ(PixelAt(bitmap, middle.x, middle.y), kBlack);
  }
}

}  // namespace bitmap_offscreen_test
