// An image file (PNG, JPEG and the other formats the platform decodes, found
// by content) scaled into a picture.
// Open reads and decodes the file (files past kMaxFileBytes are refused);
// MakeScaled draws the image into a new 32-bit bitmap of the size asked,
// filling it, or, keeping the aspect ratio, as large as fits and centred:
// with an iw x ih image in w x h, when h * iw <= w * ih the width is
// h * iw / ih centred across, else the height is w * ih / iw centred down;
// the rest stays transparent (or black without alpha).
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/text/lstr.h"
#include "platform/drawing/pixel_surface.h"
#include "ui/draw/bitmap.h"
#include "ui/geometry/rect.h"

class LImageFile {
 public:
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;  // more is no picture a pane shows

  // The file at a location; false when it cannot be read or is no image.
  bool Open(const LStr& location);
  bool IsOpen() const noexcept { return !m_image.pixels.empty(); }
  // The image's width and height (0, 0 when none is open).
  CLPoint Size() const noexcept { return {m_image.width, m_image.height}; }

  // Null when no image is open or the size is refused.
  LHandle<LBitmap> MakeScaled(int32_t width, int32_t height, bool keep_aspect, bool with_alpha) const;
  // The image scaled to fit keeping its aspect, with alpha, into `picture`
  // (the null picture when there is none).
  void MakePicture(LHandle<LImage>& picture, int32_t width, int32_t height) const;

  // Where an image of `image_width` x `image_height` lands in a bitmap of
  // `width` x `height` (see the header comment).
  static CLRect ScaledPlace(int32_t image_width, int32_t image_height, int32_t width,
                            int32_t height, bool keep_aspect) noexcept;

 private:
  platform::DecodedImage m_image;
};
