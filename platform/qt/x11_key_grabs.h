// System-wide key grabs on an X11 display, over the X connection Qt opened.
// Each grab is a passive key grab on every screen's root window (XGrabKey),
// made for the key's modifiers alone and with Caps Lock and Num Lock added,
// so that those locks do not hide the key. The grab does not report the key
// to the window that has the focus (owner events off): the X server sends
// it to this client whatever window or program is in front, and a filter on
// Qt's native events reports each press once (auto-repeated presses are left
// out: a press while the key is down, or a press with the very time of the
// release before it, as servers without detectable repeat send them) and
// keeps the key from any window. A key another client grabbed already cannot be grabbed: Grab
// then fails and leaves nothing grabbed.
// The grabs end with the application's X connection: once the application
// is gone nothing more is sent.
// Main thread only; needs the QGuiApplication on the xcb platform.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct xcb_connection_t;

namespace platform::qt {

// The X modifier mask of the key event's modifier bits
// (platform/input/key_event.h): Shift, Ctrl (Control), Alt (Mod1),
// Meta (Mod4).
uint16_t X11ModifierMask(uint32_t modifiers) noexcept;
// The masks one grab is made for: `mask` alone and with Lock, Mod2 and both.
std::vector<uint16_t> X11GrabMasks(uint16_t mask);
// The first key code whose key symbols (`per_code` of them a code, from
// `first_code` on) hold `keysym`; 0 for none.
uint8_t X11KeyCodeOf(uint32_t keysym, const std::vector<uint32_t>& keysyms, uint8_t first_code,
                     uint8_t per_code) noexcept;

class X11KeyGrabs final : public QAbstractNativeEventFilter {
 public:
  // The grabs of the application's X connection; null when the application
  // does not run on X11.
  static std::unique_ptr<X11KeyGrabs> ForApplication();
  ~X11KeyGrabs() override;
  X11KeyGrabs(const X11KeyGrabs&) = delete;
  X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;

  // Grabs the key of that X key symbol with those modifier bits under `id`;
  // false when the display has no such key or another client holds it.
  bool Grab(uint32_t id, uint32_t keysym, uint32_t modifiers, std::function<void()> pressed);
  void Release(uint32_t id);

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  explicit X11KeyGrabs(xcb_connection_t* connection);
  struct Entry {
    uint8_t key_code = 0;
    uint16_t mask = 0;
    std::function<void()> pressed;
    std::optional<uint32_t> released_at;  // the time of the last release
  };
  void Ungrab(uint8_t key_code, uint16_t mask);
  uint8_t KeyCodeOf(uint32_t keysym);
  bool Connected() const noexcept { return !m_application.isNull(); }

  xcb_connection_t* m_connection;
  QPointer<QObject> m_application;  // the connection lives as long as it
  std::vector<uint32_t> m_roots;
  std::map<uint32_t, Entry> m_grabs;
  std::set<uint32_t> m_down;  // ids whose key is held down
};

}  // namespace platform::qt
