// quorvane-tool's HTTP command: one HTTP module on a headless flow, as a
// browser or a script meets it.
//   quorvane-tool http serve [--port P] [--levels C=V,...] [--seconds S] [--password PW]
// The module's input gets the levels (channel=level pairs) every 100 ms, so
// /1/.mon shows them; the tool prints "listening on P" (or "port in use" /
// "cannot listen", exit 1), then "remote on" and "remote off" as remote
// mode changes, and "C=V" for each posted level that changed. Ends after S
// seconds (default 60). Exit status: 0 done, 1 the port could not be opened,
// 2 a usage error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drivers/net_driver.h"
#include "engine/dmx/dmx_frame.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "remote/http/http_win.h"

namespace {

int HttpUsage() {
  std::fputs("usage: quorvane-tool http serve [--port P] [--levels C=V,...] [--seconds S] [--password PW]\n", stderr);
  return 2;
}

struct Options {
  long port = CHttpServer::kDefaultPort;
  long seconds = 60;
  std::string password;
  std::vector<uint8_t> levels = std::vector<uint8_t>(512, 0);
};

bool ReadLevels(std::string_view text, std::vector<uint8_t>& levels) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view pair = text.substr(0, comma);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return false;
    const LNumScan<long> channel = ScanLong(pair.substr(0, equals));
    const LNumScan<long> level = ScanLong(pair.substr(equals + 1));
    if (channel.length == 0 || level.length == 0 || channel.value < 1 || channel.value > 512 || level.value < 0 ||
        level.value > 255)
      return false;
    levels[static_cast<size_t>(channel.value - 1)] = static_cast<uint8_t>(level.value);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return true;
}

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 0; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string_view value = argv[i + 1];
    const LNumScan<long> number = ScanLong(value);
    if (name == "--port" && number.length == value.size() && number.value >= 0 && number.value <= 65535) {
      options.port = number.value;
    } else if (name == "--seconds" && number.length == value.size() && number.value > 0) {
      options.seconds = number.value;
    } else if (name == "--levels") {
      if (!ReadLevels(value, options.levels)) return false;
    } else if (name == "--password") {
      options.password.assign(value);
    } else {
      return false;
    }
  }
  return argc % 2 == 0;
}

// The flow's source: lends one frame to the module's input.
struct Source {
  CDmxOutPort port;
  CDmxFrame frame;
  bool out = false;
  Source() {
    frame.Init(this, [](void* context, CDmxFrame&) { static_cast<Source*>(context)->out = false; });
  }
  void Send(const std::vector<uint8_t>& levels) {
    if (out) return;
    frame.SetLength(static_cast<uint32_t>(levels.size()) + 1);
    frame.SetStartCode(0);
    for (size_t i = 0; i < levels.size(); ++i) frame[static_cast<uint32_t>(i + 1)] = levels[i];
    out = true;
    port.Send(frame);
  }
};

int Serve(const Options& options) {
  if (const LStr location = AppResourceFileLocation(); !location.IsEmpty()) {
    auto file = std::make_unique<LResFile>(location);
    if (file->IsOpen()) DefaultResChain().Add(std::move(file));
  }
  CAppSettings settings;
  LRec* params = settings.Root()->GetNested(kSetHttp);
  LParamList::SetInt(params, nullptr, "port", options.port);
  if (!options.password.empty()) LParamList::PutScrambled(params, "pwd", CHttpWin::kPasswordKey, options.password);

  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop(&root, events);
  LRunLoopThread worker(&events);
  {
    LHandler owner;
    CNetDriver driver(nullptr, &worker);
    Source source;
    source.port.Connect(driver.GetInPort());
    CHttpWin window(&owner, nullptr, &worker, &driver);
    window.SetModuleName("HTTP #1", "HTTP", "HTTP", 1);
    CHttpServer& server = CHttpWin::Server()->Server();
    if (!server.IsListening()) {
      std::printf("%s\n", CHttpWin::StartServer() == 3 ? "port in use" : "cannot listen");
      return 1;
    }
    std::printf("listening on %s\n", FormatLong(server.Port()).CStr());
    std::fflush(stdout);
    bool remote = false;
    std::vector<uint8_t> posted(513, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    while (std::chrono::steady_clock::now() < end) {
      {
        LHostLock lock(worker);
        source.Send(options.levels);
      }
      for (int turn = 0; turn < 10; ++turn) events.RunOnce(10);
      if (window.IsRemote() != remote) {
        remote = !remote;
        std::printf("remote %s\n", remote ? "on" : "off");
      }
      for (uint32_t channel = 1; channel <= 512; ++channel) {
        const uint8_t level = window.Level(channel);
        if (level == posted[channel]) continue;
        posted[channel] = level;
        std::printf("%s=%s\n", FormatULong(channel).CStr(), FormatULong(level).CStr());
      }
      std::fflush(stdout);
    }
  }
  worker.DisconnectMainLoop();
  return 0;
}

}  // namespace

int HttpCommand(int argc, char** argv) {
  if (argc < 1 || std::strcmp(argv[0], "serve") != 0) return HttpUsage();
  Options options;
  if (!ReadOptions(argc - 1, argv + 1, options)) return HttpUsage();
  return Serve(options);
}
