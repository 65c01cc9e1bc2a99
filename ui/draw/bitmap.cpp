#include "ui/draw/bitmap.h"

#include <cstring>
#include <limits>

#include "platform/drawing/pixel_surface.h"

namespace {

constexpr int64_t kRowAlignment = 16;  // bytes; rows and the buffer start

int64_t PadRow(int64_t bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

}  // namespace

int32_t LBitmap::RowBytes(int32_t width, int32_t depth, bool grey) noexcept {
  if (width <= 0) return 0;
  int64_t bytes = 0;
  if (grey) {
    if (depth <= 0) return 0;
    bytes = (int64_t{width} * depth + 7) / 8;
  } else {
    bytes = int64_t{width} * (depth < 17 ? 2 : 4);
  }
  bytes = PadRow(bytes);
  return bytes > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(bytes);
}

void LBitmap::Create(LHandle<LBitmap>& bitmap, int32_t width, int32_t height, int32_t depth,
                     bool grey, uint32_t flags) {
  bitmap = LHandle<LBitmap>();
  if (width <= 0 || height <= 0 || (grey && depth != 8)) return;
  const int32_t row_bytes = RowBytes(width, depth, grey);
  if (row_bytes == 0) return;
  const int64_t size = int64_t{row_bytes} * height;
  if (size > std::numeric_limits<int32_t>::max()) return;

  LHandle<LBitmap> made(new LBitmap);
  made->m_width = width;
  made->m_height = height;
  made->m_bytes_per_row = row_bytes;
  made->m_format = grey          ? platform::PixelFormat::kGrey8
                   : depth < 17  ? platform::PixelFormat::kRgb555
                   : (flags & kWithAlpha) ? platform::PixelFormat::kArgb32Premultiplied
                                          : platform::PixelFormat::kRgb32;
  // The size is a multiple of 16 already (whole padded rows).
  made->m_pixels.reset(static_cast<uint8_t*>(std::aligned_alloc(kRowAlignment, static_cast<size_t>(size))));
  if (!made->m_pixels) return;
  uint8_t* pixels = made->m_pixels.get();
  std::memset(pixels, 0, static_cast<size_t>(size));
  if (made->m_format == platform::PixelFormat::kRgb32) {
    // Opaque black: the unused top byte of every word set.
    const uint32_t black = 0xFF000000u;
    for (int64_t at = 0; at + 4 <= size; at += 4) std::memcpy(pixels + at, &black, 4);
  }
  bitmap = std::move(made);
}

void LBitmap::CreateOpaque(LHandle<LBitmap>& bitmap, int32_t width, int32_t height) {
  Create(bitmap, width, height, 32, false, 0);
}

void LBitmap::Draw(const LHandle<LBitmap>& bitmap, LDrawContext& context, const CLRect& rect) {
  if (bitmap) context.DrawImage(*bitmap, rect);
}

namespace bitmap_detail {

SurfaceHolder::SurfaceHolder(const LHandle<LBitmap>& bitmap) : bitmap(bitmap) {
  if (!LBitmap::IsValid(bitmap)) return;
  platform::PixelBuffer pixels;
  pixels.pixels = bitmap->MutablePixels();
  pixels.width = bitmap->Width();
  pixels.height = bitmap->Height();
  pixels.bytes_per_row = bitmap->BytesPerRow();
  pixels.format = bitmap->Format();
  surface = platform::OpenPixelSurface(pixels);
}

}  // namespace bitmap_detail

LBitmapContext::LBitmapContext(const LHandle<LBitmap>& bitmap)
    : SurfaceHolder(bitmap),
      LDrawContext(surface.get(), LBitmap::IsValid(bitmap)
                                      ? CLRegion::Create({0, 0, bitmap->Width(), bitmap->Height()})
                                      : CLRegion()) {
  SetDrawing(true);
  if (this->bitmap) ++this->bitmap->m_locks;
}

LBitmapContext::~LBitmapContext() {
  Flush();
  if (bitmap) --bitmap->m_locks;
}
