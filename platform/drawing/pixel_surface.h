// Pixels in memory as a drawing surface, and image files decoded into pixels.
// OpenPixelSurface answers a drawing context that paints straight into the
// caller's rows (the rows must outlive it, and hold still while it lives);
// everything it paints is in the rows once it is destroyed. DecodeImage reads
// PNG, JPEG and the other common image formats, found by their content.
// Both are defined by the platform backend linked in: the Qt backend paints
// with QPainter and decodes with QImage; the headless backend answers a
// recording context (headless/recording_draw_context.h) that changes no pixel
// and decodes nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/drawing/draw_context.h"
#include "platform/drawing/draw_types.h"

namespace platform {

// Null when the buffer is empty or its format cannot be painted on.
std::unique_ptr<DrawContext> OpenPixelSurface(const PixelBuffer& target);

// An image decoded into premultiplied 32-bit ARGB rows, width * 4 bytes each.
struct DecodedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// False, leaving `image` empty, when the data is no image the backend reads.
bool DecodeImage(std::span<const uint8_t> data, DecodedImage& image);

}  // namespace platform
