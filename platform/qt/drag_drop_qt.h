// The Qt drag and drop: a window with a drop listener accepts drops on its
// widget (QWidget::setAcceptDrops) and an event filter turns Qt's drag
// events into the listener's reports; a drag the program starts is a QDrag
// with a translucent grey picture of its region, run by QDrag::exec, a
// nested loop (platform/system/nested_loop.h).
// Qt's actions map to the operation bits: copy 1, link 2, move 16; a drag
// that comes from this program (QDropEvent::source set) also offers generic
// (4). An answer of several bits (the source's operations) takes Qt's
// proposed action when it is among them, else move, copy, link in that order.
// The enter event is always taken so that moves keep coming; a move or drop
// the listener refuses is ignored.
// Main thread only.
#pragma once

#include <QMimeData>
#include <memory>

#include "platform/input/drag_drop.h"

namespace platform::qt {

// The mime data a drag of `content` carries.
std::unique_ptr<QMimeData> MakeDragMimeData(const DragContent& content);

// The operation bits of Qt actions, and the one Qt action of an answer.
uint32_t OperationsOf(Qt::DropActions actions) noexcept;
Qt::DropAction ActionOf(uint32_t answer, Qt::DropAction proposed) noexcept;

}  // namespace platform::qt
