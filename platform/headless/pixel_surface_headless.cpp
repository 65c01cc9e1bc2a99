// Headless pixel surfaces record what would be painted; no image decodes.
#include "platform/headless/recording_draw_context.h"
#include "platform/drawing/pixel_surface.h"

namespace platform {

std::unique_ptr<DrawContext> OpenPixelSurface(const PixelBuffer& target) {
  if (target.IsEmpty()) return nullptr;
  return std::make_unique<headless::RecordingDrawContext>();
}

bool DecodeImage(std::span<const uint8_t> /*data*/, DecodedImage& image) {
  image = {};
  return false;
}

}  // namespace platform
