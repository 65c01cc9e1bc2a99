// Offscreen bitmaps: pixels in memory that panes draw into through a bitmap
// context and then draw as a picture (colour swatches, drag images, level
// displays).
// Formats by request (rows padded to a multiple of 16 bytes, the buffer
// 16-byte aligned and cleared at creation):
//   grey, depth d      (width * d + 7) / 8 bytes a row; only depth 8 can be
//                      drawn into, so Create refuses any other grey depth
//   depth below 17     16-bit 5-5-5 RGB, width * 2 bytes a row
//   depth 17 or more   32-bit RGB, width * 4 bytes a row: opaque (cleared to
//                      black), or with premultiplied alpha when asked
//                      (cleared to transparent)
// A bitmap is an LImage, so it is drawn like any picture. While a bitmap
// context is open on it the bitmap is locked; a bitmap context is a drawing
// context (draw_context.h) whose clip starts as the whole bitmap; closing it
// flushes the pending state and unlocks the bitmap, and everything painted
// is then in the pixels.
// The platform paints through pixel surfaces (platform/drawing/pixel_surface.h): the
// Qt backend into the pixels, the headless one records and changes nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "platform/drawing/draw_context.h"
#include "ui/draw/draw_context.h"
#include "ui/geometry/rect.h"

class LBitmap final : public LImage {
 public:
  static constexpr uint32_t kWithAlpha = 4;  // Create flag: 32-bit pixels with alpha

  // The bytes of one row for a request; 0 when the width is not positive or
  // the row would not fit in 31 bits.
  static int32_t RowBytes(int32_t width, int32_t depth, bool grey) noexcept;

  // A new bitmap in the handle; null when the request is refused (a size not
  // positive, a grey depth other than 8, or no memory).
  static void Create(LHandle<LBitmap>& bitmap, int32_t width, int32_t height, int32_t depth,
                     bool grey, uint32_t flags);
  // 32-bit opaque.
  static void CreateOpaque(LHandle<LBitmap>& bitmap, int32_t width, int32_t height);
  static bool IsValid(const LHandle<LBitmap>& bitmap) noexcept { return bitmap && bitmap->IsValid(); }
  // Draws the bitmap scaled into the rectangle; nothing for a null handle.
  static void Draw(const LHandle<LBitmap>& bitmap, LDrawContext& context, const CLRect& rect);

  bool IsValid() const override { return m_pixels != nullptr; }
  int32_t Width() const override { return m_width; }
  int32_t Height() const override { return m_height; }
  const uint8_t* Pixels() const override { return m_pixels.get(); }
  int32_t BytesPerRow() const override { return m_bytes_per_row; }
  platform::PixelFormat Format() const override { return m_format; }

  uint8_t* MutablePixels() noexcept { return m_pixels.get(); }
  // The bits of one pixel (8, 16 or 32).
  int32_t Depth() const noexcept { return platform::BitsPerPixel(m_format); }
  bool IsLocked() const noexcept { return m_locks > 0; }

 private:
  friend class LBitmapContext;
  struct AlignedFree {
    void operator()(uint8_t* block) const noexcept { std::free(block); }
  };

  LBitmap() = default;

  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_bytes_per_row = 0;
  platform::PixelFormat m_format = platform::PixelFormat::kArgb32Premultiplied;
  std::unique_ptr<uint8_t, AlignedFree> m_pixels;
  uint32_t m_locks = 0;
};

namespace bitmap_detail {

// Holds the pixel surface, so that it is made before the drawing context
// that paints on it and goes after it.
struct SurfaceHolder {
  explicit SurfaceHolder(const LHandle<LBitmap>& bitmap);
  LHandle<LBitmap> bitmap;
  std::unique_ptr<platform::DrawContext> surface;
};

}  // namespace bitmap_detail

class LBitmapContext final : private bitmap_detail::SurfaceHolder, public LDrawContext {
 public:
  // A null or invalid bitmap gives a context that paints nothing.
  explicit LBitmapContext(const LHandle<LBitmap>& bitmap);
  ~LBitmapContext() override;

  const LHandle<LBitmap>& Bitmap() const noexcept { return bitmap; }
};
