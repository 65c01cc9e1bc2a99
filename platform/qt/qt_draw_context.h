// The drawing context of the Qt backend: platform::DrawContext over a
// QPainter.
// Three kinds:
// - a window's drawing pass: built in the widget's paintEvent over a painter
//   the widget began on itself, limited to the event's region (widget
//   coordinates, which are the window's content coordinates):
//       QPainter painter(this);
//       platform::qt::QtDrawContext context(painter, event->region());
//   The context puts the painter back as it found it when it goes;
// - a picture's pixels: a context over a QImage, with its own painter, no
//   limit but the image's edges; what it paints is in the image when the
//   context goes (pixel surfaces, platform/drawing/pixel_surface.h, are these);
// - the measuring context: one shared 1 x 1 image whose paint is discarded.
// Save/Restore map onto QPainter::save/restore; the clip set is intersected
// with the limit. System colours are resolved from the application palette
// when they are painted, so drawing follows the palette in force: window
// backgrounds QPalette::Window, selection Highlight, focus indicator
// Highlight, text backgrounds Base, text Text, selected text
// HighlightedText, control text ButtonText (disabled: the Disabled group's).
// Rectangles and lines paint without antialiasing, paths with it. Blend modes
// are Qt's composition modes of the same names; they need 32-bit pixels
// (what windows and 32-bit bitmaps have) and paint as normal elsewhere.
// List-box frames are the application style's sunken panel frame
// (PE_Frame), one pixel outside the rectangle, in the Active colour group
// when active and the Inactive one otherwise; a focused frame adds the
// style's focus rectangle (PE_FrameFocusRect) on the same outline, kept off
// the rectangle's inside.
// Pictures are drawn smoothed when scaled; high quality reduces a picture to
// its destination size with area averaging first. Separators are the
// style's sunken line frame (CE_ShapedFrame, HLine or VLine).
// Main thread only.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <memory>
#include <vector>

#include "platform/drawing/draw_context.h"

namespace platform::qt {

class QtDrawContext final : public DrawContext {
 public:
  // A window's drawing pass; `painter` is active and outlives the context.
  QtDrawContext(QPainter& painter, const QRegion& limit);
  // Paints on `image`, which outlives the context. A null image, or one whose
  // format QPainter cannot paint on, gives a context that paints nothing.
  explicit QtDrawContext(QImage& image);
  ~QtDrawContext() override;

  // The shared measuring context.
  static QtDrawContext& Measuring();

  // Whether the painter is active (false for an image it cannot paint on).
  bool IsActive() const noexcept { return m_painter != nullptr && m_painter->isActive(); }
  // The painter, with the context's translation and clip in force (for
  // widgets rendered into the context).
  QPainter* Painter() const noexcept { return m_painter; }

  void Save() override;
  void Restore() override;
  void Translate(int32_t h, int32_t v) override;
  void SetClip(std::span<const Rect> rects) override;
  void FillRects(std::span<const Rect> rects, const Color& color, BlendMode mode) override;
  void StrokeLine(Point from, Point to, int32_t width, const Color& color, BlendMode mode) override;
  void DrawText(const TextRun& run) override;
  void FillPath(std::span<const PathElement> path, const Color& color, BlendMode mode) override;
  void DrawImage(const PixelBuffer& image, const Rect& dest, BlendMode mode, ImageQuality quality) override;
  void DrawListBoxFrame(const Rect& rect, bool active, bool focused) override;
  void DrawSeparator(const Rect& rect) override;
  void DrawPopupButton(const Rect& rect, uint32_t state) override;

 private:
  void Blend(BlendMode mode);

  std::unique_ptr<QPainter> m_own_painter;  // for images
  QPainter* m_painter = nullptr;
  bool m_limited = false;
  QRegion m_limit;  // device coordinates
  QPoint m_translation;
  std::vector<QPoint> m_saved;
};

// The colour a platform colour paints with, under the application palette.
QColor ResolveColor(const Color& color);

// The QImage format of a pixel layout.
QImage::Format ImageFormat(PixelFormat format) noexcept;

}  // namespace platform::qt
