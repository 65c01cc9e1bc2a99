// Qt cursor: each framework window's top-level widget takes the cursor
// (children that set a cursor of their own, such as text fields, keep it); a
// window made later takes it when the framework next sets one, which it does
// on every pointer move.
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "platform/input/cursor.h"
#include "platform/qt/desktop_qt.h"

namespace platform {
namespace {

CursorShape g_shape = CursorShape::kArrow;
const CursorImage* g_image = nullptr;

class QtCursorImage final : public CursorImage {
 public:
  QtCursorImage(const QPixmap& pixmap, Point hot_spot) : m_cursor(pixmap, hot_spot.x, hot_spot.y) {}
  ~QtCursorImage() override {
    if (g_image == this) g_image = nullptr;
  }
  Point HotSpot() const override { return {m_cursor.hotSpot().x(), m_cursor.hotSpot().y()}; }
  const QCursor& Cursor() const noexcept { return m_cursor; }

 private:
  QCursor m_cursor;
};

Qt::CursorShape QtShape(CursorShape shape) {
  switch (shape) {
    case CursorShape::kIBeam: return Qt::IBeamCursor;
    case CursorShape::kCrosshair: return Qt::CrossCursor;
    case CursorShape::kResizeLeftRight: return Qt::SplitHCursor;
    case CursorShape::kResizeUpDown: return Qt::SplitVCursor;
    case CursorShape::kDragCopy: return Qt::DragCopyCursor;
    case CursorShape::kDragLink: return Qt::DragLinkCursor;
    case CursorShape::kArrow: break;
  }
  return Qt::ArrowCursor;
}

void ApplyToWindows(const QCursor& cursor) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->property(qt::kWindowViewProperty).toBool()) continue;
    if (cursor.shape() == Qt::BitmapCursor || widget->cursor().shape() != cursor.shape()) widget->setCursor(cursor);
  }
}

}  // namespace

void SetCursorShape(CursorShape shape) {
  g_shape = shape;
  g_image = nullptr;
  ApplyToWindows(QCursor(QtShape(shape)));
}

CursorShape CurrentCursorShape() { return g_shape; }

std::unique_ptr<CursorImage> MakeCursorImage(const DecodedImage& image, Point hot_spot) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    return nullptr;
  }
  const QImage picture(image.pixels.data(), image.width, image.height, image.width * 4,
                       QImage::Format_ARGB32_Premultiplied);
  return std::make_unique<QtCursorImage>(
      QPixmap::fromImage(picture.copy()),
      Point{std::clamp(hot_spot.x, 0, image.width - 1), std::clamp(hot_spot.y, 0, image.height - 1)});
}

void SetCursorImage(const CursorImage& image) {
  g_image = &image;
  ApplyToWindows(static_cast<const QtCursorImage&>(image).Cursor());
}

const CursorImage* CurrentCursorImage() { return g_image; }

}  // namespace platform
