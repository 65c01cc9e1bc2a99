#include "ui/draw/color_swatch.h"

#include <cstring>

#include "ui/draw/bitmap.h"

LHandle<LImage>& MakeColorSwatch(LHandle<LImage>& picture, int32_t width, int32_t height, LRGB color) {
  LHandle<LBitmap> bitmap;
  if (width > 0 && height > 0) LBitmap::CreateOpaque(bitmap, width, height);
  if (!LBitmap::IsValid(bitmap)) {
    picture = LHandle<LImage>();
    return picture;
  }
  // 0xffRRGGBB in the machine's byte order.
  const uint32_t pixel = 0xff000000u | (uint32_t{color.red} << 16) | (uint32_t{color.green} << 8) | color.blue;
  uint8_t* row = bitmap->MutablePixels();
  for (int32_t y = 0; y < height; ++y, row += bitmap->BytesPerRow()) {
    for (int32_t x = 0; x < width; ++x) std::memcpy(row + 4 * static_cast<size_t>(x), &pixel, sizeof pixel);
  }
  picture = bitmap;
  return picture;
}
