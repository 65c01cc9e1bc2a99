// The Qt hot keys. On X11 each grab is first made system-wide
// (x11_key_grabs.h): the key then reaches the program whatever is in front.
// Under Wayland the grabs are bound as the desktop's global shortcuts, one
// shortcut a grab whose id is its trigger text ("CTRL+F5"); each change of
// the grabs binds the whole set again. They count as global while the
// desktop binds them; one the desktop leaves out, and every one once it
// refuses or offers none, is reported lost and acts while the program is in
// front. Where no global grab can be made (another X client holds the key,
// no desktop service, another session kind), the
// grab is taken while the program is in front. For those, one filter on the
// application watches key presses before any window sees them: a grabbed key
// wins over menu shortcuts (its ShortcutOverride is accepted) and its press
// is consumed and reported; auto-repeated presses are consumed without a
// report. Only function keys can be grabbed.
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/global_shortcuts.h"
#include "platform/input/hot_keys.h"
#include "platform/input/key_event.h"
#include "platform/qt/hot_keys_qt.h"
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
  // An empty `session` is Qt's platform at the first grab.
  QtHotKeyBackend(std::string session, GlobalShortcutsOpener opener)
      : m_session(std::move(session)), m_opener(std::move(opener)) {}
  ~QtHotKeyBackend() override {
    m_portal.reset();
    delete m_filter.data();  // it calls back into this backend
  }
  QtHotKeyBackend(const QtHotKeyBackend&) = delete;
  QtHotKeyBackend& operator=(const QtHotKeyBackend&) = delete;

  HotKeyGrab Grab(uint32_t id, uint32_t key_code, uint32_t modifiers, std::function<void()> pressed) override {
    const int fkey = VirtualKeyToFKey(key_code);
    if (fkey < 0 || QCoreApplication::instance() == nullptr) return HotKeyGrab::kFailed;
    if (m_session.empty()) m_session = QGuiApplication::platformName().toStdString();
    if (m_filter.isNull()) {
      // A child of the application, so it goes with it.
      m_filter = new KeyFilter(*this, QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(m_filter);
    }
    if (!m_x11_tried && m_session == "xcb") {
      m_x11_tried = true;
      m_x11 = qt::X11KeyGrabs::ForApplication();
    }
    // A key grabbed system-wide never reaches a window by the keyboard; a
    // key sent to a window as an event still does, and the filter takes it.
    m_grabs[id] = Entry{Qt::Key_F1 + fkey, QtModifiers(modifiers), qt::FunctionKeyTrigger(fkey, modifiers), pressed};
    if (m_session.starts_with("wayland")) {  // "wayland", or the older "wayland-egl"
      if (!PortalOpen()) return HotKeyGrab::kInFront;
      m_portal_ids.insert(id);
      BindPortal();
      return HotKeyGrab::kGlobal;
    }
    if (m_x11 && m_x11->Grab(id, kX11KeysymF1 + static_cast<uint32_t>(fkey), modifiers, std::move(pressed))) {
      return HotKeyGrab::kGlobal;
    }
    return HotKeyGrab::kInFront;
  }

  void Release(uint32_t id) override {
    m_grabs.erase(id);
    if (m_x11) m_x11->Release(id);
    if (m_portal_ids.erase(id) > 0) BindPortal();
  }

  void OnGlobalLost(std::function<void(uint32_t id)> lost) override { m_lost = std::move(lost); }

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

  // The desktop's global shortcuts, opened at the first grab under Wayland;
  // false once they are known to be missing or refused.
  bool PortalOpen() {
    if (m_portal_failed) return false;
    if (m_portal) return true;
    const GlobalShortcutsOpener& opener = m_opener ? m_opener : InstalledGlobalShortcutsOpener();
    std::string error;
    if (opener) {
      GlobalShortcuts::Events events;
      events.bound = [this](const std::vector<std::string>& triggers) { PortalBound(triggers); };
      events.activated = [this](const std::string& trigger) { PortalActivated(trigger); };
      events.failed = [this](const std::string&) { PortalFailed(); };
      m_portal = opener(std::move(events), error);
    }
    m_portal_failed = m_portal == nullptr;
    return !m_portal_failed;
  }

  void BindPortal() {
    if (!m_portal || m_portal_failed) return;
    std::vector<GlobalShortcuts::Shortcut> shortcuts;
    for (const uint32_t id : m_portal_ids) {
      const auto grab = m_grabs.find(id);
      if (grab == m_grabs.end()) continue;
      shortcuts.push_back({grab->second.trigger, "Quorvane hot key " + grab->second.trigger, grab->second.trigger});
    }
    m_portal->Bind(std::move(shortcuts));
  }

  // Grabs the desktop left out of its bound set act in front from now on.
  void PortalBound(const std::vector<std::string>& triggers) {
    std::vector<uint32_t> left_out;
    for (const uint32_t id : m_portal_ids) {
      const auto grab = m_grabs.find(id);
      if (grab == m_grabs.end() ||
          std::find(triggers.begin(), triggers.end(), grab->second.trigger) == triggers.end()) {
        left_out.push_back(id);
      }
    }
    for (const uint32_t id : left_out) m_portal_ids.erase(id);
    ReportLost(left_out);
  }

  void PortalActivated(const std::string& trigger) {
    std::vector<std::function<void()>> calls;
    for (const uint32_t id : m_portal_ids) {
      const auto grab = m_grabs.find(id);
      if (grab != m_grabs.end() && grab->second.trigger == trigger) calls.push_back(grab->second.pressed);
    }
    for (const auto& call : calls) call();
  }

  // The portal stays (this runs inside its event) but binds nothing more.
  void PortalFailed() {
    m_portal_failed = true;
    const std::vector<uint32_t> lost(m_portal_ids.begin(), m_portal_ids.end());
    m_portal_ids.clear();
    ReportLost(lost);
  }

  void ReportLost(const std::vector<uint32_t>& ids) {
    if (!m_lost) return;
    const std::function<void(uint32_t)> lost = m_lost;  // a report may change the callback
    for (const uint32_t id : ids) lost(id);
  }

  struct Entry {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    std::string trigger;  // the id and trigger of its global shortcut
    std::function<void()> pressed;
  };
  std::string m_session;
  GlobalShortcutsOpener m_opener;
  std::map<uint32_t, Entry> m_grabs;
  QPointer<KeyFilter> m_filter;
  bool m_x11_tried = false;
  std::unique_ptr<qt::X11KeyGrabs> m_x11;
  std::unique_ptr<GlobalShortcuts> m_portal;
  bool m_portal_failed = false;
  std::set<uint32_t> m_portal_ids;  // grabs bound (or being bound) by the portal
  std::function<void(uint32_t id)> m_lost;
};

}  // namespace

namespace qt {

std::unique_ptr<HotKeyBackend> NewQtHotKeyBackend(std::string session, GlobalShortcutsOpener opener) {
  return std::make_unique<QtHotKeyBackend>(std::move(session), std::move(opener));
}

std::string FunctionKeyTrigger(int fkey, uint32_t modifiers) {
  std::string trigger;
  if (modifiers & kEventCommand) trigger += "CTRL+";
  if (modifiers & kEventOption) trigger += "ALT+";
  if (modifiers & kEventShift) trigger += "SHIFT+";
  if (modifiers & kEventControl) trigger += "LOGO+";
  return trigger + "F" + std::to_string(fkey + 1);
}

}  // namespace qt

HotKeyBackend& SystemHotKeyBackend() {
  static QtHotKeyBackend backend({}, {});
  return backend;
}

}  // namespace platform
