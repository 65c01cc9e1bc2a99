// The Qt hot-key backend (platform/input/hot_keys.h) for a session of a
// given kind, as Qt names its platform: "xcb" grabs keys on the X server,
// "wayland" binds them through the desktop's global shortcuts
// (platform/input/global_shortcuts.h), any other takes them while the
// program is in front. SystemHotKeyBackend() is one made for Qt's platform
// and the installed global-shortcuts opener; tests make their own.
// Main thread only; needs the QApplication for its grabs.
#pragma once

#include <memory>
#include <string>

#include "platform/input/global_shortcuts.h"
#include "platform/input/hot_keys.h"

namespace platform::qt {

// `opener` opens the global shortcuts; with an empty one the opener
// installed at the first grab is used.
std::unique_ptr<HotKeyBackend> NewQtHotKeyBackend(std::string session, GlobalShortcutsOpener opener = {});

// The desktop-shortcut trigger text (freedesktop.org shortcuts format) for a function key
// (index 0 for F1) with key-event modifier bits: "F5", "CTRL+SHIFT+F5".
std::string FunctionKeyTrigger(int fkey, uint32_t modifiers);

}  // namespace platform::qt
