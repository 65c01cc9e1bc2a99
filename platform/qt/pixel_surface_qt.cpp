// Qt pixel surfaces paint with QPainter straight into the caller's rows;
// images decode through QImage.
#include <QImage>
#include <cstring>
#include <limits>

#include "platform/drawing/pixel_surface.h"
#include "platform/qt/qt_draw_context.h"

namespace platform {

namespace {

// A drawing context with the image over the caller's rows that it paints on.
class PixelSurface final : public DrawContext {
 public:
  explicit PixelSurface(const PixelBuffer& target)
      : m_image(target.pixels, target.width, target.height, target.bytes_per_row,
                qt::ImageFormat(target.format)),
        m_context(m_image) {}

  bool IsActive() const noexcept { return m_context.IsActive(); }

  void Save() override { m_context.Save(); }
  void Restore() override { m_context.Restore(); }
  void Translate(int32_t h, int32_t v) override { m_context.Translate(h, v); }
  void SetClip(std::span<const Rect> rects) override { m_context.SetClip(rects); }
  void FillRects(std::span<const Rect> rects, const Color& color, BlendMode mode) override {
    m_context.FillRects(rects, color, mode);
  }
  void StrokeLine(Point from, Point to, int32_t width, const Color& color, BlendMode mode) override {
    m_context.StrokeLine(from, to, width, color, mode);
  }
  void DrawText(const TextRun& run) override { m_context.DrawText(run); }
  void FillPath(std::span<const PathElement> path, const Color& color, BlendMode mode) override {
    m_context.FillPath(path, color, mode);
  }
  void DrawImage(const PixelBuffer& image, const Rect& dest, BlendMode mode, ImageQuality quality) override {
    m_context.DrawImage(image, dest, mode, quality);
  }
  void DrawListBoxFrame(const Rect& rect, bool active, bool focused) override {
    m_context.DrawListBoxFrame(rect, active, focused);
  }
  void DrawSeparator(const Rect& rect) override { m_context.DrawSeparator(rect); }
  void DrawPopupButton(const Rect& rect, uint32_t state) override { m_context.DrawPopupButton(rect, state); }

 private:
  QImage m_image;  // borrows the rows
  qt::QtDrawContext m_context;
};

}  // namespace

std::unique_ptr<DrawContext> OpenPixelSurface(const PixelBuffer& target) {
  if (target.IsEmpty() || target.bytes_per_row < target.width * BitsPerPixel(target.format) / 8) {
    return nullptr;
  }
  auto surface = std::make_unique<PixelSurface>(target);
  if (!surface->IsActive()) return nullptr;
  return surface;
}

bool DecodeImage(std::span<const uint8_t> data, DecodedImage& image) {
  image = {};
  if (data.empty() || data.size() > size_t{std::numeric_limits<int>::max()}) return false;
  QImage decoded;
  if (!decoded.loadFromData(data.data(), static_cast<int>(data.size()))) return false;
  decoded.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (decoded.isNull()) return false;
  image.width = decoded.width();
  image.height = decoded.height();
  const size_t row_bytes = size_t(image.width) * 4;
  image.pixels.resize(row_bytes * size_t(image.height));
  for (int32_t row = 0; row < image.height; ++row) {
    std::memcpy(image.pixels.data() + row_bytes * size_t(row), decoded.constScanLine(row), row_bytes);
  }
  return true;
}

}  // namespace platform
