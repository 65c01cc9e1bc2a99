// Qt cursor: each framework window's top-level widget takes the shape
// (children that set a cursor of their own, such as text fields, keep it); a
// window made later takes it when the framework next sets one, which it does
// on every pointer move.
#include <QApplication>
#include <QCursor>
#include <QVariant>
#include <QWidget>

#include "platform/cursor.h"
#include "platform/qt/desktop_qt.h"

namespace platform {
namespace {

CursorShape g_shape = CursorShape::kArrow;

Qt::CursorShape QtShape(CursorShape shape) {
  switch (shape) {
    case CursorShape::kIBeam: return Qt::IBeamCursor;
    case CursorShape::kCrosshair: return Qt::CrossCursor;
    case CursorShape::kArrow: break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

void SetCursorShape(CursorShape shape) {
  g_shape = shape;
  const Qt::CursorShape qt_shape = QtShape(shape);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->property(qt::kWindowViewProperty).toBool() && widget->cursor().shape() != qt_shape) {
      widget->setCursor(qt_shape);
    }
  }
}

CursorShape CurrentCursorShape() { return g_shape; }

}  // namespace platform
