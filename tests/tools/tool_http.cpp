// quorvane-tool's HTTP command: HTTP modules made by the module manager's
// factory on a headless flow, as a browser or a script meets them.
//   quorvane-tool http serve [--port P] [--levels C=V,...] [--seconds S] [--password PW] [--modules N]
// The first module's input gets the levels (channel=level pairs) every
// 100 ms, and each module passes them on, so /n/.mon shows them; the tool
// prints "listening on P" (or "port in use" / "cannot listen", exit 1), with
// more than one module "page /n/" as each module's window shows its page,
// then "remote on" and "remote off" as remote mode changes, and "C=V" for
// each posted level that changed; with more than one module these lines
// start with the module's page. N is 1 to 9 (default 1). Ends after S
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
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "platform/headless/headless_loop.h"
#include "remote/http/http_win.h"

namespace {

int HttpUsage() {
  std::fputs(
      "usage: quorvane-tool http serve [--port P] [--levels C=V,...] [--seconds S] [--password PW] [--modules N]\n",
      stderr);
  return 2;
}

struct Options {
  long port = CHttpServer::kDefaultPort;
  long seconds = 60;
  long modules = 1;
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
    } else if (name == "--modules" && number.length == value.size() && number.value >= 1 && number.value <= 9) {
      options.modules = number.value;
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
  RegisterModuleKind(CHttpWin::kKind, &CHttpWin::Make);
  int result = 0;
  {
    LHandler owner;
    CModuleMgr manager(&owner, &worker);
    manager.AddInterface(0);
    struct Watched {
      CHttpWin* window = nullptr;
      std::string prefix;  // before each line about the module
      bool remote = false;
      std::vector<uint8_t> posted = std::vector<uint8_t>(513, 0);
    };
    std::vector<Watched> watched;
    for (long made = 0; made < options.modules; ++made) {
      CModuleWin* window = nullptr;
      manager.AddModule(0, CHttpWin::kKind, "", 0, &window, false);
      if (auto* http = dynamic_cast<CHttpWin*>(window)) {
        watched.emplace_back();
        watched.back().window = http;
      }
    }
    // The levels enter the first module in place of the flow's interface.
    Source source;
    {
      LHostLock lock(worker);
      CDmxInPort* first = manager.Flow(0).chain.At(0).driver->GetInPort();
      manager.Flow(0).chain.HeadPort()->Detach(first);
      source.port.Connect(first);
    }
    CHttpServer& server = CHttpWin::Server()->Server();
    if (!server.IsListening()) {
      std::printf("%s\n", CHttpWin::StartServer() == 3 ? "port in use" : "cannot listen");
      result = 1;
    } else {
      std::printf("listening on %s\n", FormatLong(server.Port()).CStr());
      if (watched.size() > 1) {
        for (Watched& each : watched) {
          each.prefix = each.window->AddressPane().Text() + " ";
          std::printf("page %s\n", each.window->AddressPane().Text().c_str());
        }
      }
      std::fflush(stdout);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    while (result == 0 && std::chrono::steady_clock::now() < end) {
      {
        LHostLock lock(worker);
        source.Send(options.levels);
      }
      for (int turn = 0; turn < 10; ++turn) events.RunOnce(10);
      for (Watched& each : watched) {
        if (each.window->IsRemote() != each.remote) {
          each.remote = !each.remote;
          std::printf("%sremote %s\n", each.prefix.c_str(), each.remote ? "on" : "off");
        }
        for (uint32_t channel = 1; channel <= 512; ++channel) {
          const uint8_t level = each.window->Level(channel);
          if (level == each.posted[channel]) continue;
          each.posted[channel] = level;
          std::printf("%s%s=%s\n", each.prefix.c_str(), FormatULong(channel).CStr(), FormatULong(level).CStr());
        }
      }
      std::fflush(stdout);
    }
    {
      LHostLock lock(worker);
      source.port.Detach(manager.Flow(0).chain.At(0).driver->GetInPort());
    }
    manager.RemoveAllFlows();
  }
  worker.DisconnectMainLoop();
  return result;
}

}  // namespace

int HttpCommand(int argc, char** argv) {
  if (argc < 1 || std::strcmp(argv[0], "serve") != 0) return HttpUsage();
  Options options;
  if (!ReadOptions(argc - 1, argv + 1, options)) return HttpUsage();
  return Serve(options);
}
