#include "platform/qt/x11_key_routing.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace platform::qt {

void KeySourceQueue::Note(uint32_t time, uint32_t key_code, bool press, uint32_t window) {
  if (m_known && !m_known(window)) return;
  if (m_entries.size() >= kCapacity) m_entries.pop_front();
  m_entries.push_back(Entry{time, key_code, press, window});
}

std::optional<uint32_t> KeySourceQueue::Find(uint32_t time, uint32_t key_code, bool press, bool take) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->time != time || it->key_code != key_code || it->press != press) continue;
    const uint32_t window = it->window;
    if (take) m_entries.erase(m_entries.begin(), it + 1);
    return window;
  }
  return std::nullopt;
}

namespace {

// The top-level window of the program whose X window (or a native child of
// it) is `id`; null when none.
QWindow* TopLevelOf(uint32_t id) {
  for (QWindow* window : QGuiApplication::allWindows()) {
    if (!window->handle() || window->winId() != id) continue;
    while (window->parent()) window = window->parent();
    return window;
  }
  return nullptr;
}

// Whether a modal window keeps input from `window`.
bool Blocked(const QWindow& window) {
  const QWindow* modal = QGuiApplication::modalWindow();
  if (!modal) return false;
  for (const QWindow* up = &window; up; up = up->transientParent()) {
    if (up == modal) return false;
  }
  return true;
}

class KeyRouter final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit KeyRouter(QObject* parent)
      : QObject(parent), m_sources([](uint32_t window) { return TopLevelOf(window) != nullptr; }) {}

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) override {
    if (event_type != QByteArrayLiteral("xcb_generic_event_t") || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    m_sources.Note(key->time, key->detail, type == XCB_KEY_PRESS, key->event);
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (m_routing || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)) {
      return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // The offer of a press reaches the focus object (and maybe its parents);
    // the press and the release reach the window first, once each.
    QWindow* receiver = nullptr;
    if (type == QEvent::ShortcutOverride) {
      auto* widget = qobject_cast<QWidget*>(watched);
      receiver = widget && widget->window() ? widget->window()->windowHandle() : nullptr;
    } else {
      receiver = qobject_cast<QWindow*>(watched);
    }
    if (!receiver || (!key->spontaneous() && type != QEvent::ShortcutOverride)) {
      return QObject::eventFilter(watched, event);
    }
    const std::optional<uint32_t> source =
        m_sources.Find(static_cast<uint32_t>(key->timestamp()), key->nativeScanCode(), type != QEvent::KeyRelease,
                       type != QEvent::ShortcutOverride);
    if (!source) return QObject::eventFilter(watched, event);
    QWindow* top = receiver;
    while (top->parent()) top = top->parent();
    QWindow* const target = TopLevelOf(*source);
    if (target == top) return QObject::eventFilter(watched, event);
    // Sent to another window: that window has it, or nobody when it went
    // or a modal window keeps input from it.
    if (target && !Blocked(*target)) {
      m_routing = true;
      if (type == QEvent::ShortcutOverride) {
        QObject* focus = target->focusObject();
        QCoreApplication::sendEvent(focus ? focus : target, event);
      } else {
        QCoreApplication::sendEvent(target, event);
      }
      m_routing = false;
    }
    event->accept();
    return true;
  }

 private:
  KeySourceQueue m_sources;
  bool m_routing = false;  // a routed key is being delivered: it passes
};

}  // namespace

void RouteKeysToTheirWindows() {
  static bool installed = false;
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (installed || !application || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  installed = true;
  // A child of the application, so it goes with it.
  auto* router = new KeyRouter(application);
  application->installNativeEventFilter(router);
  application->installEventFilter(router);
}

}  // namespace platform::qt
