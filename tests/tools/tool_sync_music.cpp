// quorvane-tool's music player follower:
//   quorvane-tool sync music [--seconds N] [--player NAME]
//       follows the desktop music player (the first MPRIS player on the
//       session bus, or the one NAME names) for N seconds (default 5) through
//       the music sync source, and prints "player BUSNAME" once it is found,
//       then each new time the source reports as "HH:MM:SS".
// Exit status: 0 followed, 1 no session bus or no player found playing, 2 a usage
// error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/timecode/music_sync_src.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/async.h"
#include "platform/headless/headless_loop.h"
#include "platform/linux/music_player_dbus.h"
#include "tests/tools/tool_args.h"

namespace {

int SyncMusicUsage() {
  std::fputs("usage: quorvane-tool sync music [--seconds N] [--player NAME]\n", stderr);
  return 2;
}

// The source's lock holder: the tool has no worker, everything runs on the
// main thread.
class MainThreadHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
};

struct Printer {
  std::string player;
  CMusicSyncSrc* source = nullptr;
  int64_t last = -1;
  bool found = false;
  static void OnTime(void* context, CSyncSource* from) {
    auto* printer = static_cast<Printer*>(context);
    const uint32_t seconds = from->GetTime().ToUnits(1);
    if (!printer->found) {
      std::printf("player %s\n", printer->source->PlayerName().c_str());
      printer->found = true;
    }
    if (seconds == printer->last) return;  // a jump is told twice
    printer->last = seconds;
    std::printf("%02u:%02u:%02u\n", seconds / 3600, seconds / 60 % 60, seconds % 60);
    std::fflush(stdout);
  }
};

}  // namespace

int SyncMusicCommand(int argc, char** argv) {
  long seconds = 5;
  std::string player;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      if (!tool_args::Number(argv[++i], 1, 86400, &seconds)) return SyncMusicUsage();
    } else if (std::strcmp(argv[i], "--player") == 0 && i + 1 < argc) {
      player = argv[++i];
    } else {
      return SyncMusicUsage();
    }
  }
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop(&root, events);
  std::string error;
  const std::unique_ptr<platform::MusicPlayerSystem> players =
      platform::dbus::OpenSessionMusicPlayers(events, error);
  if (!players) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  MainThreadHost host;
  CMusicSyncSrc source(&host, players.get(), player);
  Printer printer;
  printer.source = &source;
  source.AddListener(&printer, &Printer::OnTime);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) events.RunOnce(20);
  source.RemoveListener(&printer, &Printer::OnTime);
  if (!printer.found) {
    std::fputs("no music player was found playing\n", stderr);
    return 1;
  }
  return 0;
}
