// quorvane-tool sync: the sync sources as the transport timer hears them.
//   sync clock [--seconds S]   the system clock source on a real worker for S
//                              seconds (default 2): each time of day it
//                              reports, "HH:MM:SS.hh" a line
//   sync mtc --stdin           MIDI timecode quarter-frame data bytes from
//                              stdin, each sent as a quarter-frame message
//                              (0xF1, byte) through a fake MIDI source into
//                              the MIDI timecode source; each time it reports
//                              (the decoded time plus two frames), one a line
// Exit status: 0 done, 2 a usage error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/midi/midi_client.h"
#include "engine/timecode/clock_sync_src.h"
#include "engine/timecode/mtc_sync_src.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/text/text_stream.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/midi_headless.h"
#include "tests/support/manual_host.h"
#include "tests/tools/tool_args.h"

namespace {

constexpr long kMaxSyncSeconds = 3600;

int SyncUsage() {
  std::fputs(
      "usage: quorvane-tool sync clock [--seconds S]\n"
      "       quorvane-tool sync mtc --stdin\n"
      "       quorvane-tool sync music [--seconds S] [--player NAME]\n",
      stderr);
  return 2;
}

// The listener: prints the source's time, one a line (on the source's thread).
void PrintSourceTime(void* /*context*/, CSyncSource* source) {
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  source->GetTime().Format(out);
  std::printf("%.*s\n", static_cast<int>(out.View().size()), out.View().data());
  std::fflush(stdout);
}

int Clock(long seconds) {
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop(&root, events);
  LRunLoopThread worker(&events);
  {
    CClockSyncSrc source(&worker);
    source.AddListener(nullptr, PrintSourceTime);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) events.RunOnce(10);
    source.RemoveListener(nullptr, PrintSourceTime);
  }
  worker.DisconnectMainLoop();
  return 0;
}

int Mtc() {
  constexpr const char* kStream = "MTC stream";
  platform::headless::FakeMidiSystem system;
  system.PlugSource(kStream);
  CMidiClient client("quorvane-tool", &system);
  // The worker's turns follow the bytes: one turn after each, so every time
  // completed is heard on its own.
  engine_test::ManualHost host;
  CMtcSyncSrc source(&host);
  if (!source.Connect(kStream)) {
    std::fputs("the fake MIDI source refused the connection\n", stderr);
    return 1;
  }
  source.AddListener(nullptr, PrintSourceTime);
  for (int byte = std::getchar(); byte != EOF; byte = std::getchar()) {
    system.Feed(kStream, {{0xF1, static_cast<uint8_t>(byte)}});
    host.Advance(1);
  }
  source.RemoveListener(nullptr, PrintSourceTime);
  source.Disconnect();
  return 0;
}

}  // namespace

// tool_sync_music.cpp
int SyncMusicCommand(int argc, char** argv);

int SyncCommand(int argc, char** argv) {
  if (argc >= 1 && std::strcmp(argv[0], "clock") == 0) {
    long seconds = 2;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0) {
      if (!tool_args::Number(argv[2], 1, kMaxSyncSeconds, &seconds)) return SyncUsage();
    } else if (argc != 1) {
      return SyncUsage();
    }
    return Clock(seconds);
  }
  if (argc == 2 && std::strcmp(argv[0], "mtc") == 0 && std::strcmp(argv[1], "--stdin") == 0) return Mtc();
  if (argc >= 1 && std::strcmp(argv[0], "music") == 0) return SyncMusicCommand(argc - 1, argv + 1);
  return SyncUsage();
}
