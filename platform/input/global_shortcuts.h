// Shortcuts a desktop service binds for the whole session, so that they act
// whatever program is in front (the desktop portal's global shortcuts under
// Wayland). The service binds one whole set at a time: Bind replaces the set
// bound before. Its answers come later, as events: the ids it bound (a
// subset of the set asked for), each activation of a bound shortcut, or one
// failure (a refusal, no such service) after which the service binds nothing
// more and sends no more events.
// A Linux backend installs the opener at start-up; a hot-key backend that
// wants global shortcuts opens the service through it.
// Main thread only; the events are called on the main thread, never from
// inside Bind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class GlobalShortcuts {
 public:
  struct Shortcut {
    std::string id;           // the program's name of the shortcut, stable across runs
    std::string description;  // shown to the user by the desktop
    std::string trigger;      // the keys it prefers, "F5" or "CTRL+SHIFT+F5"
  };
  struct Events {
    // The set asked for last is bound; `ids` holds those the desktop took.
    std::function<void(const std::vector<std::string>& ids)> bound;
    std::function<void(const std::string& id)> activated;
    // One line saying why the service gives no global shortcuts.
    std::function<void(const std::string& why)> failed;
  };

  GlobalShortcuts() = default;
  virtual ~GlobalShortcuts() = default;
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Binds `shortcuts` in place of the set bound before; an empty set
  // unbinds everything.
  virtual void Bind(std::vector<Shortcut> shortcuts) = 0;
};

// Opens the service with those events; null (with one line in `error`)
// where the session offers none.
using GlobalShortcutsOpener =
    std::function<std::unique_ptr<GlobalShortcuts>(GlobalShortcuts::Events events, std::string& error)>;

// Installs the program's opener (an empty function removes it).
void SetGlobalShortcutsOpener(GlobalShortcutsOpener opener);
// The opener installed; an empty function when none is.
const GlobalShortcutsOpener& InstalledGlobalShortcutsOpener();

}  // namespace platform
