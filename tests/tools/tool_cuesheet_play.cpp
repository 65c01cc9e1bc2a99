// quorvane-tool's cue sheet player:
//   quorvane-tool cuesheet play FILE [--send]
//       plays the sheet on an injected clock from its start to its last cue
//       (time mode, own clock, keys not waited for) and prints each fired cue
//       as "HH:MM:SS.mmm cue INDEX [NUMBER] NAME", then each of its
//       operations as "  TYPE [NAME] #N: COMMAND" (no module runs them); with
//       --send each fired cue also goes out as the OSC scene message
//       "/scene ,i INDEX" to 127.0.0.1:51000.
// Exit status: 0 played, 1 the file is no cue sheet or the OSC port could not
// be opened, 2 a usage error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/playback/cue_sheet_player.h"
#include "foundation/files/location.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "remote/osc/osc_sender.h"
#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"

namespace {

int CueSheetPlayUsage() {
  std::fputs("usage: quorvane-tool cuesheet play FILE [--send]\n", stderr);
  return 2;
}

std::string ClockText(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return text;
}

struct Printer {
  const CCuePlayList* list = nullptr;

  static void Fired(void* context, size_t cue) {
    const CCuePlayList& list = *static_cast<Printer*>(context)->list;
    std::printf("%s cue %zu [%.*s] %.*s\n", ClockText(list.CueTime(cue)).c_str(), cue,
                static_cast<int>(list.CueNumber(cue).size()), list.CueNumber(cue).data(),
                static_cast<int>(list.CueName(cue).size()), list.CueName(cue).data());
  }
  static void Ran(void*, const SCueOpRef& op) {
    std::string target(op.type_key);
    if (!op.module_name.empty()) target += " " + std::string(op.module_name);
    std::printf("  %s #%d: %.*s\n", target.c_str(), op.number + 1, static_cast<int>(op.command.size()),
                op.command.data());
  }
};

}  // namespace

int CueSheetPlayCommand(int argc, char** argv) {
  if (argc < 1 || argc > 2 || (argc == 2 && std::strcmp(argv[1], "--send") != 0)) return CueSheetPlayUsage();
  const bool send = argc == 2;
  RegisterCueSheetSchemas();
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(argv[0], error);
  CCueSheetDoc doc;
  if (error || !LoadCueSheet(LocationFromPath(path.string()), doc)) {
    std::fprintf(stderr, "%s is no cue sheet\n", argv[0]);
    return 1;
  }

  engine_test::ManualHost host(0);
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop(&root, events);
  LRunLoopThread worker;
  COSCSender_UDP sender(nullptr, &worker);
  CCueSheetPlayer player(nullptr, &host, nullptr, nullptr, nullptr);
  player.AttachDoc(&doc);
  Printer printer;
  CCueDocPlayList list(doc);
  printer.list = &list;
  player.SetFireObserver(&printer, &Printer::Fired);
  player.SetOperationRunner(nullptr, &Printer::Ran);
  player.SetTimeMode(true);
  player.Settings().keys_start = false;
  if (send) {
    if (sender.Open() != 0) {
      std::fputs("the OSC port could not be opened\n", stderr);
      return 1;
    }
    player.SetOscSender(&sender);
    player.Settings().send = true;
  }

  player.LocateToStart();
  player.Transport().Start();
  const size_t count = list.CueCount();
  while (player.Position() < count && player.Transport().IsRunning()) {
    // Straight to the pass after the next cue's time.
    const int64_t due = int64_t{list.CueTime(player.Position())} + 1;
    const int64_t now = player.Transport().GetTime();
    if (due > now + 1) host.Stall(static_cast<uint32_t>(due - now - 1));
    host.Advance(1);
    host.DeliverEvents();
    timer_support::RunDueTimers();
  }
  if (send) {
    // The datagrams leave on the worker: give them a moment to go.
    for (int wait = 0; wait < 200; ++wait) {
      {
        LHostLock lock(worker);
        if (sender.QueuedForTesting() == 0) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::fflush(stdout);
  return 0;
}
