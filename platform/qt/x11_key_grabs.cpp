#include "platform/qt/x11_key_grabs.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <utility>

#include "platform/input/key_event.h"

namespace platform::qt {

namespace {

// The modifiers a grabbed key is told apart by; the locks are not among them.
constexpr uint16_t kKeyModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Num Lock is Mod2 on every common keyboard map.
constexpr uint16_t kNumLock = XCB_MOD_MASK_2;

}  // namespace

uint16_t X11ModifierMask(uint32_t modifiers) noexcept {
  uint16_t mask = 0;
  if (modifiers & kEventShift) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & kEventCommand) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & kEventOption) mask |= XCB_MOD_MASK_1;
  if (modifiers & kEventControl) mask |= XCB_MOD_MASK_4;
  return mask;
}

std::vector<uint16_t> X11GrabMasks(uint16_t mask) {
  return {mask, static_cast<uint16_t>(mask | XCB_MOD_MASK_LOCK), static_cast<uint16_t>(mask | kNumLock),
          static_cast<uint16_t>(mask | XCB_MOD_MASK_LOCK | kNumLock)};
}

uint8_t X11KeyCodeOf(uint32_t keysym, const std::vector<uint32_t>& keysyms, uint8_t first_code,
                     uint8_t per_code) noexcept {
  if (per_code == 0 || keysym == 0) return 0;
  for (size_t i = 0; i < keysyms.size(); ++i) {
    if (keysyms[i] != keysym) continue;
    const size_t code = first_code + i / per_code;
    return code <= 255 ? static_cast<uint8_t>(code) : 0;
  }
  return 0;
}

std::unique_ptr<X11KeyGrabs> X11KeyGrabs::ForApplication() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!application || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || xcb_connection_has_error(connection)) return nullptr;
  std::unique_ptr<X11KeyGrabs> grabs(new X11KeyGrabs(connection));
  if (grabs->m_roots.empty()) return nullptr;
  QCoreApplication::instance()->installNativeEventFilter(grabs.get());
  return grabs;
}

X11KeyGrabs::X11KeyGrabs(xcb_connection_t* connection)
    : m_connection(connection), m_application(QCoreApplication::instance()) {
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
       xcb_screen_next(&it)) {
    m_roots.push_back(it.data->root);
  }
}

X11KeyGrabs::~X11KeyGrabs() {
  if (!Connected()) return;
  QCoreApplication::instance()->removeNativeEventFilter(this);
  while (!m_grabs.empty()) Release(m_grabs.begin()->first);
}

uint8_t X11KeyGrabs::KeyCodeOf(uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(m_connection);
  const uint8_t first = setup->min_keycode;
  const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t* reply =
      xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
  const std::vector<uint32_t> keysyms(syms, syms + (length > 0 ? length : 0));
  const uint8_t code = X11KeyCodeOf(keysym, keysyms, first, reply->keysyms_per_keycode);
  std::free(reply);
  return code;
}

bool X11KeyGrabs::Grab(uint32_t id, uint32_t keysym, uint32_t modifiers, std::function<void()> pressed) {
  Release(id);
  if (!Connected()) return false;
  const uint8_t key_code = KeyCodeOf(keysym);
  if (key_code == 0) return false;
  const uint16_t mask = X11ModifierMask(modifiers);
  std::vector<xcb_void_cookie_t> cookies;
  for (const uint32_t root : m_roots) {
    for (const uint16_t with_locks : X11GrabMasks(mask)) {
      cookies.push_back(xcb_grab_key_checked(m_connection, 0, root, with_locks, key_code, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    }
  }
  bool refused = false;
  for (const xcb_void_cookie_t cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
      refused = true;
      std::free(error);
    }
  }
  if (refused) {
    // Another client holds the key (with one of the lock combinations at
    // least): take back whatever was granted.
    Ungrab(key_code, mask);
    return false;
  }
  m_grabs[id] = Entry{key_code, mask, std::move(pressed), std::nullopt};
  return true;
}

void X11KeyGrabs::Ungrab(uint8_t key_code, uint16_t mask) {
  if (!Connected()) return;
  for (const uint32_t root : m_roots) {
    for (const uint16_t with_locks : X11GrabMasks(mask)) xcb_ungrab_key(m_connection, key_code, root, with_locks);
  }
  xcb_flush(m_connection);
}

void X11KeyGrabs::Release(uint32_t id) {
  const auto found = m_grabs.find(id);
  if (found == m_grabs.end()) return;
  const Entry entry = std::move(found->second);
  m_grabs.erase(found);
  m_down.erase(id);
  // Another id may hold the same key: its grab stays.
  for (const auto& [other, grab] : m_grabs) {
    if (grab.key_code == entry.key_code && grab.mask == entry.mask) return;
  }
  Ungrab(entry.key_code, entry.mask);
}

bool X11KeyGrabs::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
  if (event_type != QByteArrayLiteral("xcb_generic_event_t") || !message) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7f;
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  const auto* key = static_cast<const xcb_key_press_event_t*>(message);
  const uint16_t mask = key->state & kKeyModifiers;
  std::vector<std::function<void()>> calls;
  bool taken = false;
  for (auto& [id, grab] : m_grabs) {
    if (grab.key_code != key->detail) continue;
    if (type == XCB_KEY_RELEASE) {
      // The release of a grabbed press, whatever modifiers went up first; a
      // release of the key pressed with other modifiers is not ours.
      if (m_down.erase(id) > 0) {
        taken = true;
        grab.released_at = key->time;
      }
    } else if (grab.mask == mask) {
      taken = true;
      // A repeat comes as a press while the key is down, or (where the
      // server sends releases between repeats) as a press with the time of
      // the release just before it.
      const bool repeat = !m_down.insert(id).second || grab.released_at == key->time;
      grab.released_at.reset();
      if (!repeat) calls.push_back(grab.pressed);
    }
  }
  // A handler may release or add grabs: called once the table is left.
  for (const auto& call : calls) call();
  return taken;
}

}  // namespace platform::qt
