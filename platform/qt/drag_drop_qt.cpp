/*
 * Carries drags both ways between Qt and the program. For incoming drags, an event filter on the
 * window's widget wraps the mime data, reports to the listener and writes its answer back into the
 * Qt event. For outgoing ones, RunDrag packs the content, paints a picture and blocks until the
 * drag ends. Both directions translate actions through OperationsOf. One shared object keeps the
 * filters by widget.
 */
#include "platform/qt/drag_drop_qt.h"

#include <QByteArray>
#include <QCursor>
#include <algorithm>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <map>

#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_input.h"
#include "platform/system/nested_loop.h"

namespace platform {
namespace qt {
namespace {

// A borrowed view of an event's mime data, built on the stack for one listener call. A null mime
// pointer reads as no formats, no URLs and no text.
class QtDropData final : public DropData {
 public:
  explicit QtDropData(const QMimeData* mime) : m_mime(mime) {}

  std::vector<std::string> Formats() const override {
    std::vector<std::string> formats;
    if (m_mime) {
      for (const QString& format : m_mime->formats()) formats.push_back(format.toStdString());
    }
    return formats;
  }
  std::optional<std::vector<uint8_t>> Data(std::string_view mime_type) const override {
    const QString format = QString::fromUtf8(mime_type.data(), static_cast<qsizetype>(mime_type.size()));
    // Testing for the format first tells an absent one (nullopt) from one that is present with no
    // bytes (an empty vector).
    if (!m_mime || !m_mime->hasFormat(format)) return std::nullopt;
    const QByteArray bytes = m_mime->data(format);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  std::vector<std::string> Urls() const override {
    std::vector<std::string> urls;
    if (m_mime) {
      for (const QUrl& url : m_mime->urls()) urls.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    }
    return urls;
  }
  std::optional<std::string> Text() const override {
    if (!m_mime || !m_mime->hasText()) return std::nullopt;
    return m_mime->text().toStdString();
  }

 private:
  const QMimeData* m_mime;
};

// Hands one window's drag events to its listener.
class DropFilter final : public QObject {
 public:
  explicit DropFilter(DropListener* listener) : m_listener(listener) {}
  void SetListener(DropListener* listener) noexcept { m_listener = listener; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    const bool drag_event =
        type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave || type == QEvent::Drop;
    if (!widget || !m_listener || !drag_event) return QObject::eventFilter(watched, event);
    // The filter sees the event before the window's widget does: a drop that
    // closes the window must leave the widget to Qt until the event is over.
    const WindowEventScope window_event(widget);
    switch (type) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, and that from QDropEvent, so one cast
        // serves both cases and Report takes all three kinds.
        auto& drag = static_cast<QDragMoveEvent&>(*event);
        const QtDropData data(drag.mimeData());
        const DropEvent report = Report(*widget, drag, data);
        const uint32_t answer = event->type() == QEvent::DragEnter ? m_listener->OnDragEnter(report)
                                                                    : m_listener->OnDragMove(report);
        if (answer != kDragOpNone) {
          drag.setDropAction(ActionOf(answer, drag.proposedAction()));
          drag.accept();
        } else if (event->type() == QEvent::DragEnter) {
          drag.setDropAction(Qt::IgnoreAction);
          drag.accept();  // keep the moves coming: a pane further on may take it
        } else {
          drag.ignore();
        }
        // True ends delivery here, so the widget's own drag handlers never run and cannot change
        // the answer just set.
        return true;
      }
      case QEvent::DragLeave:
        m_listener->OnDragLeave();
        event->accept();
        return true;
      case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(*event);
        const QtDropData data(drop.mimeData());
        const DropEvent report = Report(*widget, drop, data);
        if (m_listener->OnDrop(report)) {
          drop.acceptProposedAction();
        } else {
          drop.ignore();
        }
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  static DropEvent Report(const QWidget& widget, const QDropEvent& event, const DropData& data) {
    DropEvent report;
    // Qt gives the position relative to the widget; the listener gets it in global coordinates.
    report.where = ToPoint(widget.mapToGlobal(event.position()));
    report.source_ops = OperationsOf(event.possibleActions());
    if (event.source() != nullptr) report.source_ops |= kDragOpGeneric;
    report.modifiers = ModifierFlags(event.modifiers());
    // Points at the caller's stack object, so a listener must copy what it wants to keep before it
    // returns.
    report.data = &data;
    return report;
  }

  DropListener* m_listener;
};

class QtDragDrop final : public DragDrop {
 public:
  void SetDropListener(NativeWindow& window, DropListener* listener) override {
    // The pointer form of the cast gives null for a window that is no QtWindow, and the call then
    // does nothing.
    auto* qt_window = dynamic_cast<QtWindow*>(&window);
    QWidget* widget = qt_window ? qt_window->Widget() : nullptr;
    if (!widget) return;
    auto found = m_filters.find(widget);
    if (listener) {
      // An entry can outlast its widget, and a new widget may get the same address. The QPointer
      // is null by then, because the filter died with its parent, so a fresh filter is installed.
      if (found == m_filters.end() || !found->second) {
        auto* filter = new DropFilter(listener);
        filter->setParent(widget);  // goes with the widget
        widget->installEventFilter(filter);
        m_filters[widget] = filter;
      } else {
        // Changes the listener in place: a second filter on the widget would see the same events
        // as the first.
        found->second->SetListener(listener);
      }
      widget->setAcceptDrops(true);
    } else if (found != m_filters.end()) {
      if (found->second) {
        widget->removeEventFilter(found->second);
        // The listener may be withdrawn from inside its own callback, while eventFilter of this
        // object is still running; a plain delete would destroy it under that call.
        found->second->deleteLater();
      }
      m_filters.erase(found);
      widget->setAcceptDrops(false);
    }
  }

  uint32_t RunDrag(NativeWindow* source, const DragContent& content, const std::vector<Rect>& image) override {
    auto* qt_window = dynamic_cast<QtWindow*>(source);
    QWidget* widget = qt_window ? qt_window->Widget() : nullptr;
    if (!widget) return kDragOpNone;
    auto* drag = new QDrag(widget);  // Qt deletes it after exec
    // The drag takes ownership of the mime data, hence the release.
    drag->setMimeData(MakeDragMimeData(content).release());
    Rect bounds{0, 0, 1, 1};
    if (!image.empty()) {
      bounds = image.front();
      for (const Rect& rect : image) {
        // Grows bounds to enclose every rectangle: left 10, right 110 joined with left 5, right 60
        // gives left 5, right 110.
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
      }
    }
    // At least one pixel each way, since a pixmap of zero size is null and cannot be painted on.
    QPixmap picture(static_cast<int>(std::max<int64_t>(bounds.Width(), 1)),
                    static_cast<int>(std::max<int64_t>(bounds.Height(), 1)));
    // A new pixmap's pixels are undefined until filled; the gaps between rectangles must stay
    // clear.
    picture.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is handed to the drag.
      QPainter painter(&picture);
      for (const Rect& rect : image) {
        painter.fillRect(QRect(rect.left - bounds.left, rect.top - bounds.top, static_cast<int>(rect.Width()),
                               static_cast<int>(rect.Height())),
                         QColor(192, 192, 192, 64));
      }
    }
    drag->setPixmap(picture);
    const QPoint pointer = QCursor::pos();
    // Keeps the picture over the region it shows: with the pointer at x 40 and bounds.left 5, the
    // hot spot is x 35. The rectangles must therefore be in global coordinates, as the pointer is.
    drag->setHotSpot(QPoint(pointer.x() - bounds.left, pointer.y() - bounds.top));
    // Qt offers the same actions inside and outside the program; a
    // local-only drag carries only the program's own types.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const NestedLoop nested;
    // A cancelled drag returns IgnoreAction, which has no action bits and so becomes kDragOpNone.
    const Qt::DropAction done = drag->exec(offered, Qt::MoveAction);
    return OperationsOf(done);
  }

 private:
  // The key is used as an address and not dereferenced, so a stale one does no harm. The widgets
  // own the filters.
  std::map<QWidget*, QPointer<DropFilter>> m_filters;
};

}  // namespace

// The order matters: setText and setUrls come last, so they replace entries given under text/plain
// and text/uri-list.
std::unique_ptr<QMimeData> MakeDragMimeData(const DragContent& content) {
  auto mime = std::make_unique<QMimeData>();
  for (const auto& [type, bytes] : content.data.entries) {
    // QByteArray copies the bytes, so the mime data does not depend on the content's lifetime; the
    // explicit size keeps embedded zeros.
    mime->setData(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  }
  if (content.data.text) {
    mime->setText(QString::fromUtf8(content.data.text->data(), static_cast<qsizetype>(content.data.text->size())));
  }
  if (!content.urls.empty()) {
    QList<QUrl> urls;
    for (const std::string& url : content.urls) urls.push_back(QUrl(QString::fromStdString(url)));
    mime->setUrls(urls);
  }
  return mime;
}

// Tests bits, so it takes a set of actions as well as a single one.
uint32_t OperationsOf(Qt::DropActions actions) noexcept {
  uint32_t operations = kDragOpNone;
  if (actions & Qt::CopyAction) operations |= kDragOpCopy;
  if (actions & Qt::LinkAction) operations |= kDragOpLink;
  if (actions & Qt::MoveAction) operations |= kDragOpMove;
  return operations;
}

// With answer 17 (copy and move), a proposed copy stays copy, while a proposed link is not in the
// answer and gives move.
Qt::DropAction ActionOf(uint32_t answer, Qt::DropAction proposed) noexcept {
  if ((OperationsOf(proposed) & answer) != 0 && proposed != Qt::IgnoreAction) return proposed;
  if (answer & kDragOpMove) return Qt::MoveAction;
  if (answer & kDragOpCopy) return Qt::CopyAction;
  if (answer & kDragOpLink) return Qt::LinkAction;
  // Qt has no generic action, so an answer of generic alone becomes a move.
  if (answer & kDragOpGeneric) return Qt::MoveAction;
  return Qt::IgnoreAction;
}

}  // namespace qt

// Built on first use and shared by all callers, so a later SetDropListener finds the filter an
// earlier one installed.
DragDrop& SystemDragDrop() {
  static qt::QtDragDrop drag_drop;
  return drag_drop;
}

}  // namespace platform
