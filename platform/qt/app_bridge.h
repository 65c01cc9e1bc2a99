// The application's link to Qt's application object: its life cycle turned
// into calls of hooks that the application registers, so that nothing here
// knows the application's own types.
// - Launch: the singletons are created at once, before the loop runs; the
//   end of launching comes queued, from the first turn of the loop, with the
//   documents named on the command line.
// - The application becoming active or inactive (applicationStateChanged)
//   sets the main loop's active flag; the state at launch is passed on too.
// - A quit asked from outside (the window manager's or the session's
//   close-all, QCoreApplication::quit; Qt's QEvent::Quit to the application)
//   becomes a quit request that the application may refuse: Qt itself closes
//   no window and ends no loop for it. Closing the last window quits nothing.
// - aboutToQuit, or the bridge's end when the loop never ran, deletes the
//   singletons, once, in the order the hook chooses.
// Needs the QGuiApplication (or QApplication) to exist first and to outlive
// the bridge. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::qt {

struct AppHooks {
  std::function<void()> create_singletons;
  std::function<void(const std::vector<std::string>& paths)> finish_launching;
  std::function<void(bool active)> set_active;
  std::function<void()> request_quit;
  std::function<void()> delete_singletons;
};

class AppBridge {
 public:
  explicit AppBridge(AppHooks hooks);
  ~AppBridge();
  AppBridge(const AppBridge&) = delete;
  AppBridge& operator=(const AppBridge&) = delete;

  // Creates the singletons and queues the end of launching with `paths` (the
  // documents to open; none opens what the preferences say). Once.
  void Launch(std::vector<std::string> paths);

 private:
  class Receiver;
  void DeleteSingletons();

  AppHooks m_hooks;
  std::unique_ptr<Receiver> m_receiver;
  bool m_launched = false;
  bool m_singletons = false;
};

// The Qt application object of the program: made from the command line
// (Qt takes its own options, such as -platform, out of it). The desktop's
// style and palette are kept, and its key-repeat times are taken. A scaled
// desktop's factor is rounded to a whole number (Qt's Round policy), so
// logical pixels stay whole device pixels.
class QtApplication {
 public:
  QtApplication(int& argc, char** argv);
  ~QtApplication();
  QtApplication(const QtApplication&) = delete;
  QtApplication& operator=(const QtApplication&) = delete;

  // The arguments after the program's name that Qt left, as the bytes the
  // file system knows them by: the documents to open.
  std::vector<std::string> DocumentPaths() const;

  // The name the desktop shows for the application (the application menu's
  // title among them).
  void SetDisplayName(std::string_view name);

 private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::qt
