// quorvane-hot-key-probe: a test-only program on the Qt backend (whatever
// platform QT_QPA_PLATFORM names; under Wayland through the desktop portal)
// that registers function keys in the program's hot-key table and says what
// happens. Not installed.
//   quorvane-hot-key-probe keys F5 [F6...]
//       registers each key without modifiers; prints "F5 global" or
//       "F5 in front" (or "F5 refused") a key, then "ready", then "F5 pressed"
//       at each press its handler hears; runs until stopped.
//   quorvane-hot-key-probe window TITLE
//       shows a small window of that title and runs until stopped: another
//       X client that can hold the focus.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/runtime/hot_keys.h"
#include "platform/input/hot_keys.h"
#include "platform/linux/global_shortcuts_portal.h"
#include "platform/qt/qt_event_loop.h"

namespace {

void Pressed(void* context, uint32_t, uint32_t) {
  std::printf("%s pressed\n", static_cast<const char*>(context));
  std::fflush(stdout);
}

int Usage() {
  std::fprintf(stderr, "usage: quorvane-hot-key-probe keys F1..F12... | window TITLE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  QApplication application(argc, argv);
  if (std::strcmp(argv[1], "window") == 0) {
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[2]));
    window.resize(200, 100);
    window.show();
    return application.exec();
  }
  if (std::strcmp(argv[1], "keys") != 0) return Usage();
  platform::qt::QtEventLoop loop;
  const platform::dbus::PortalShortcutsInstallation portal_shortcuts(loop);
  std::vector<std::string> names(argv + 2, argv + argc);
  for (std::string& name : names) {
    const int number = name.size() >= 2 && name[0] == 'F' ? std::atoi(name.c_str() + 1) : 0;
    const int code = platform::FKeyToVirtualKey(number - 1);
    if (code < 0) return Usage();
    const size_t before = LHotKeys::Global().EntryCount();
    const bool global = LHotKeys::Global().Register(static_cast<uint32_t>(code), 0, &Pressed, name.data());
    const bool taken = LHotKeys::Global().EntryCount() > before;
    std::printf("%s %s\n", name.c_str(), global ? "global" : (taken ? "in front" : "refused"));
  }
  std::printf("ready\n");
  std::fflush(stdout);
  const int status = application.exec();
  LHotKeys::Global().Clear();
  return status;
}
