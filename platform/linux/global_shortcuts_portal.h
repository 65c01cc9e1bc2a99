// Global shortcuts through the desktop portal on the D-Bus session bus
// (org.freedesktop.portal.Desktop, interface
// org.freedesktop.portal.GlobalShortcuts), for hot keys under Wayland.
// The portal answers each call with a request object and gives the result
// later in that request's Response signal (code 0 for success). Each set is
// bound in a session of its own, since the portal binds a session's
// shortcuts once: CreateSession, then BindShortcuts with one shortcut per
// entry (its id, a description and the preferred trigger); a later set
// closes that session and, once the portal has answered the Close, binds in
// a new one. The set also goes with
// CreateSession (option "shortcuts"), where older KDE desktops take it, and
// every session has the same name, under which such a desktop keeps the
// keys it gave: the next session, and the next run, get them again. Sets
// given on one turn of the loop go out as one, on the next turn. Activated signals of the
// current session call the event of the shortcut's id. An error reply (no
// portal on the bus, a portal without the interface), a Response code other
// than 0, a session the portal closes or a lost bus is the one failure.
// The connection is a private one of our own, read on the main thread when
// its descriptor is readable, so nothing waits on the portal. Signals count
// only from the connection that answered our calls; texts from the portal
// are checked before they go into a message.
// Main thread only; an object must not be destroyed from inside one of its
// events.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/input/global_shortcuts.h"
#include "platform/system/event_loop.h"

namespace platform::dbus {

// The portal's shortcuts, read through `loop` (which must outlive them);
// null with one line in `error` where there is no session bus. A missing
// portal shows as a failure event, after the first Bind.
std::unique_ptr<GlobalShortcuts> OpenPortalGlobalShortcuts(EventLoop& loop, GlobalShortcuts::Events events,
                                                          std::string& error);

// While it lives, the portal is the program's global shortcuts service
// (platform::SetGlobalShortcutsOpener), read through the loop. When it goes
// the opener is removed and every portal connection it opened is closed
// (their shortcuts stop and they send no more events), so the loop may go
// after it while a hot-key backend still holds one of them.
class PortalShortcutsInstallation {
 public:
  explicit PortalShortcutsInstallation(EventLoop& loop);
  ~PortalShortcutsInstallation();
  PortalShortcutsInstallation(const PortalShortcutsInstallation&) = delete;
  PortalShortcutsInstallation& operator=(const PortalShortcutsInstallation&) = delete;

  struct Link;

 private:
  std::shared_ptr<Link> m_link;
};

}  // namespace platform::dbus
