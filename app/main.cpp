// Quorvane: starts the application and runs until asked to quit.
// Until the application object exists, the main loop runs headless with the
// least root handler. SIGINT and SIGTERM are blocked in every thread and read
// through a signalfd in the main loop, so a stop request is an ordinary quit
// request on the main thread: nothing runs inside a signal handler.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "foundation/log.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/res/res_chain.h"
#include "foundation/rec_registry.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/root_handler.h"
#include "platform/headless/headless_loop.h"

namespace {

// The stop signals, blocked before any thread starts so that every thread
// inherits the mask and only the signalfd sees them.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGINT);
    sigaddset(&m_set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_set, nullptr);
    m_fd = signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~StopSignals() {
    if (m_fd >= 0) close(m_fd);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  int Fd() const noexcept { return m_fd; }

  // Reads every pending signal; true when at least one came.
  bool Drain() const {
    bool any = false;
    signalfd_siginfo info{};
    while (read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
    return any;
  }

 private:
  sigset_t m_set{};
  int m_fd = -1;
};

}  // namespace

int main() {
  StopSignals stop_signals;
  if (stop_signals.Fd() < 0) {
    LogLine(std::string("Cannot watch for stop signals: ") + std::strerror(errno));
    return 1;
  }
  platform::headless::HeadlessLoop platform_loop;
  if (!platform_loop.IsValid()) {
    LogLine(std::string("Cannot set up the main loop: ") + std::strerror(errno));
    return 1;
  }

  // Every record kind is known before any document or preference is read.
  RegisterFoundationSchemas();
  // Layouts, string lists and menus come through the resource chain: the
  // application's container first, then the user's override folder.
  AddAppResourceSources(DefaultResChain());

  CAppRootHandler root;
  int exit_code = 0;
  {
    CMainLoopBase main_loop(&root, platform_loop);
    main_loop.SetActive(true);  // no desktop to leave: the headless application stays in front
    const platform::EventLoop::WatchId watch =
        platform_loop.WatchFd(stop_signals.Fd(), POLLIN, [&](short) {
          if (stop_signals.Drain()) main_loop.RequestQuit();
        });
    exit_code = main_loop.Run();
    platform_loop.UnwatchFd(watch);
  }
  return exit_code;
}
