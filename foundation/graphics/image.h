// The shared image: a reference-counted picture whose pixels a platform
// backend provides. LImage::Null() is the one image that answers not valid and
// has no size or data; handles filled through SetChecked are never null.
// Any thread may hold and release image handles; drawing is main-thread only.
// Null() is built on first use, on the main thread before other threads start.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "platform/drawing/draw_types.h"

class LImage : public LHandleData {
 public:
  virtual bool IsValid() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Rows of Format() pixels, BytesPerRow() bytes apart, top row first; null
  // when none. Unless an image says otherwise: premultiplied 32-bit ARGB
  // rows, Width() * 4 bytes each.
  virtual const uint8_t* Pixels() const = 0;
  virtual int32_t BytesPerRow() const { return Width() * 4; }
  virtual platform::PixelFormat Format() const { return platform::PixelFormat::kArgb32Premultiplied; }
  // Whether the picture fills its whole rectangle (no outline of its own).
  virtual bool IsRectangular() const { return true; }

  static LImage* Null();
  // Stores `image`, or the shared null image when it is null or not valid.
  static void SetChecked(LHandle<LImage>& handle, LImage* image);
};
