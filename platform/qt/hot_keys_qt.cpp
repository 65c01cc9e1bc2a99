// The Qt hot keys. On X11 each grab is first made system-wide
// (x11_key_grabs.h): the key then reaches the program whatever is in front.
// Where that fails (another program holds the key) or the session is not
// X11 (under Wayland the desktop portal's global shortcuts are not used), the
// grab is taken while the program is in front. For those, one filter on the
// application watches key presses before any window sees them: a grabbed key
// wins over menu shortcuts (its ShortcutOverride is accepted) and its press
// is consumed and reported; auto-repeated presses are consumed without a
// report. Only function keys can be grabbed.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/input/hot_keys.h"
#include "platform/input/key_event.h"
#include "platform/qt/x11_key_grabs.h"

namespace platform {
namespace {

// X11's key symbol of F1; F2 to F12 follow it.
constexpr uint32_t kX11KeysymF1 = 0xffbe;

Qt::KeyboardModifiers QtModifiers(uint32_t modifiers) {
  Qt::KeyboardModifiers out;
  if (modifiers & kEventShift) out |= Qt::ShiftModifier;
  if (modifiers & kEventCommand) out |= Qt::ControlModifier;
  if (modifiers & kEventOption) out |= Qt::AltModifier;
  if (modifiers & kEventControl) out |= Qt::MetaModifier;
  return out;
}

class QtHotKeyBackend final : public HotKeyBackend {
 public:
  HotKeyGrab Grab(uint32_t id, uint32_t key_code, uint32_t modifiers, std::function<void()> pressed) override {
    const int fkey = VirtualKeyToFKey(key_code);
    if (fkey < 0 || QCoreApplication::instance() == nullptr) return HotKeyGrab::kFailed;
    if (m_filter.isNull()) {
      // A child of the application, so it goes with it.
      m_filter = new KeyFilter(*this, QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(m_filter);
    }
    if (!m_x11_tried) {
      m_x11_tried = true;
      m_x11 = qt::X11KeyGrabs::ForApplication();
    }
    // A key grabbed system-wide never reaches a window by the keyboard; a
    // key sent to a window as an event still does, and the filter takes it.
    m_grabs[id] = Entry{Qt::Key_F1 + fkey, QtModifiers(modifiers), pressed};
    if (m_x11 && m_x11->Grab(id, kX11KeysymF1 + static_cast<uint32_t>(fkey), modifiers, std::move(pressed))) {
      return HotKeyGrab::kGlobal;
    }
    return HotKeyGrab::kInFront;
  }

  void Release(uint32_t id) override {
    m_grabs.erase(id);
    if (m_x11) m_x11->Release(id);
  }

 private:
  class KeyFilter final : public QObject {
   public:
    KeyFilter(QtHotKeyBackend& backend, QObject* parent) : QObject(parent), m_backend(backend) {}

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      return m_backend.Filter(event) || QObject::eventFilter(watched, event);
    }

   private:
    QtHotKeyBackend& m_backend;
  };

  bool Filter(QEvent* event) {
    const QEvent::Type type = event->type();
    if (m_grabs.empty() || (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)) {
      return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    std::vector<std::function<void()>> calls;
    for (const auto& [id, grab] : m_grabs) {
      if (grab.key == key->key() && grab.modifiers == modifiers) calls.push_back(grab.pressed);
    }
    if (calls.empty()) return false;
    if (type == QEvent::ShortcutOverride) {
      event->accept();  // the key goes on as a press, to this filter
      return true;
    }
    if (!key->isAutoRepeat()) {
      for (const auto& call : calls) call();
    }
    return true;
  }

  struct Entry {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    std::function<void()> pressed;
  };
  std::map<uint32_t, Entry> m_grabs;
  QPointer<KeyFilter> m_filter;
  bool m_x11_tried = false;
  std::unique_ptr<qt::X11KeyGrabs> m_x11;
};

}  // namespace

HotKeyBackend& SystemHotKeyBackend() {
  static QtHotKeyBackend backend;
  return backend;
}

}  // namespace platform
