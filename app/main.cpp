// Quorvane: starts the application and runs until asked to quit.
// SIGINT, SIGTERM and SIGHUP are blocked before any thread starts (Qt's
// included) and read through a signalfd that the main loop watches, so a
// stop request is handled on the main thread (CApplication::StopBySignal):
// nothing runs inside a signal handler. The Qt application is made from the
// command line; the documents named on it open as if chosen in an Open
// panel; the first open command also restores the preferences and opens the
// Flow chart. One copy runs per user and display (app/running_copy.h): a
// start that finds one running hands it the documents named on its command
// line and ends with status 0, before anything of its own is set up (a stop
// signal while it waits for the running copy's answer ends it with status 0
// too); the running copy serves such hand-overs on its main loop until its
// singletons go. The singletons are made by CreateAppSingletons
// (app/app_singletons.h). The USB bus of the DMX interfaces is installed
// before them.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/app_singletons.h"
#include "app/application.h"
#include "app/running_copy.h"
#include "foundation/files/file_temp.h"
#include "foundation/log.h"
#include "engine/rec_registry.h"
#include "engine/selsets/sel_set_suite.h"
#include "engine/timecode/sync_backends.h"
#include "engine/usb/dmx_usb_io.h"
#include "foundation/rec_registry.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/ext_cmd.h"
#include "foundation/runtime/main_loop.h"
#include "console/module_registry.h"
#include "console/window/console_win.h"
#include "cuesheet/module_registry.h"
#include "equipment/module_registry.h"
#include "levels/module_registry.h"
#include "levels/monitor/monitor_win.h"
#include "platform/linux/audio_in_alsa.h"
#include "platform/linux/midi_alsa.h"
#include "platform/linux/global_shortcuts_portal.h"
#include "platform/linux/music_player_dbus.h"
#include "platform/linux/usb_libusb.h"
#include "platform/qt/app_bridge.h"
#include "platform/qt/qt_event_loop.h"
#include "remote/module_registry.h"
#include "sequencing/module_registry.h"
#include "sequencing/chaser_win/chaser_win.h"

namespace {

// The stop signals, blocked before any thread starts so that every thread
// inherits the mask and only the signalfd sees them.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGINT);
    sigaddset(&m_set, SIGTERM);
    sigaddset(&m_set, SIGHUP);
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

int main(int argc, char** argv) {
  StopSignals stop_signals;
  if (stop_signals.Fd() < 0) {
    LogLine(std::string("Cannot watch for stop signals: ") + std::strerror(errno));
    return 1;
  }
  platform::qt::QtApplication qt_application(argc, argv);
  qt_application.SetDisplayName(CApplication::kDisplayName);
  platform::qt::QtEventLoop platform_loop;
  if (!platform_loop.IsValid()) {
    LogLine("Cannot set up the main loop: no event dispatcher");
    return 1;
  }
  std::vector<std::string> documents = qt_application.DocumentPaths();
  CRunningCopy running_copy;
  {
    const std::optional<std::string> runtime_folder = UserRuntimeFolderPath();
    if (!runtime_folder) LogLine("No private runtime folder can be had; this copy runs without the one-copy rule");
    std::string claim_error;
    // A stop signal while the running copy keeps this start waiting ends it
    // at once: nothing of its own is set up yet.
    const CRunningCopy::Start start = running_copy.Claim(runtime_folder.value_or(""), CRunningCopy::CurrentDisplay(),
                                                         documents, claim_error, stop_signals.Fd());
    if (!claim_error.empty()) LogLine(claim_error);
    if (start == CRunningCopy::Start::kHandedOver || start == CRunningCopy::Start::kStopped) return 0;
    if (start == CRunningCopy::Start::kFailed) return 1;
  }

  // Every record kind is known before any document or preference is read.
  RegisterFoundationSchemas();
  RegisterEngineSchemas();
  RegisterConsoleModules();
  RegisterEquipmentModules();
  RegisterCueSheetModules();
  // The application-wide folder of selection-set files, kept in "selsuit".
  RegisterSelSetSuite();
  // Every module kind built so far offers its maker to the module factory.
  RegisterSequencingModules();
  RegisterLevelsModules();
  RegisterRemoteModules();
  // Layouts, string lists and menus come through the resource chain: the
  // application's container first, then the user's override folder.
  // Without them there would be nothing to show, and the empty windows'
  // places would be saved over the user's.
  if (!AddAppResourceSources(DefaultResChain())) return 1;
  // The USB DMX interfaces: listed, opened and watched through libusb. The
  // bus outlives the singletons (their holders close on it).
  const std::unique_ptr<platform::UsbBus> usb_bus = platform::libusb::NewLibusbBus();
  InstallUsbDmx(usb_bus.get());
  // MIDI through the ALSA sequencer; without one (no sound support) the MIDI
  // ports stay closed and one line says why. It outlives the singletons.
  std::string midi_error;
  const std::unique_ptr<platform::MidiSystem> midi_system = platform::alsa::OpenAlsaMidi(midi_error);
  if (!midi_system) LogLine(midi_error);

  // The desktop's music players over MPRIS on the session bus; without a
  // session bus the music source stays silent and one line says why.
  std::string music_error;
  const std::unique_ptr<platform::MusicPlayerSystem> music_players =
      platform::dbus::OpenSessionMusicPlayers(platform_loop, music_error);
  if (!music_players) LogLine(music_error);
  // Under Wayland function-key hot keys are bound through the desktop
  // portal's global shortcuts; its connection closes before the loop goes.
  const platform::dbus::PortalShortcutsInstallation portal_shortcuts(platform_loop);

  // The sync sources' backends; they outlive the singletons.
  SSyncBackends sync_backends;
  sync_backends.music_player = music_players.get();
  sync_backends.audio_input = [] { return platform::alsa::MakeAlsaAudioInput(); };

  SAppSingletons singletons;
  platform::EventLoop::WatchId stop_watch = 0;
  platform::qt::AppHooks hooks;
  hooks.create_singletons = [&] {
    CApplication& application = CreateAppSingletons(singletons, platform_loop, midi_system.get(), &sync_backends);
    stop_watch = platform_loop.WatchFd(stop_signals.Fd(), POLLIN, [&](short) {
      if (stop_signals.Drain() && singletons.application) singletons.application->StopBySignal();
    });
    running_copy.Serve(platform_loop, [&](std::vector<std::string> paths) {
      if (singletons.application) singletons.application->OpenHandedOver(std::move(paths));
    });
    // Scenes dragged out of a Monitor take the last-used times.
    CMonitorWin::SetLastUsedTimes(&application.LastUsed());
    CConsoleWin::SetLastUsedTimes(&application.LastUsed());
    // Chaser: new chases start from, and edits update, the application's
    // last chase values.
    CChaserWin::SetLastUsedTimes(&application.LastUsed());
  };
  hooks.finish_launching = [&](const std::vector<std::string>& paths) {
    SendLaunchOpenCommands(&singletons.application->MainLoop(), paths);
  };
  hooks.set_active = [&](bool active) { singletons.application->MainLoop().SetActive(active); };
  hooks.request_quit = [&] { singletons.application->MainLoop().RequestQuit(); };
  hooks.delete_singletons = [&] {
    CMonitorWin::SetLastUsedTimes(nullptr);
    CConsoleWin::SetLastUsedTimes(nullptr);
    CChaserWin::SetLastUsedTimes(nullptr);  // Chaser
    platform_loop.UnwatchFd(stop_watch);
    running_copy.StopServing();
    DeleteAppSingletons(singletons);
  };
  platform::qt::AppBridge bridge(std::move(hooks));
  bridge.Launch(std::move(documents));
  return platform_loop.Run();
}
