// Synthetic drags for the offscreen tests: QDrag::exec does nothing on the
// offscreen platform, so a drop target is fed the enter, move and drop
// events a drag would bring, at a point of a window's content.
// Main thread, inside a QApplication.
#pragma once

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPoint>
#include <QWidget>

#include "platform/qt/desktop_qt.h"

namespace drag_events {

inline void DragOnto(QWidget* widget, QPoint at, const QMimeData& mime,
                     Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPoint point = at + platform::qt::ContentOffsetOf(widget);
  QDragEnterEvent enter(point, actions, &mime, Qt::LeftButton, modifiers);
  QApplication::sendEvent(widget, &enter);
  QDragMoveEvent move(point, actions, &mime, Qt::LeftButton, modifiers);
  QApplication::sendEvent(widget, &move);
  QDropEvent drop(QPointF(point), actions, &mime, Qt::LeftButton, modifiers);
  QApplication::sendEvent(widget, &drop);
}

}  // namespace drag_events
