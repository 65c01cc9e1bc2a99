// quorvane-tool's equipment playback commands: an equipment module's engine
// side (driver, scene player, effect engine) without its window, playing one
// effect of the library on instruments of one fixture definition.
//   eqp play DEF EFFECT [--units A,B...] [--at MS,MS...] [--values V,V...]
//            [--level CONTROL=VALUE[,VALUE...]...]
//   eqp run DEF EFFECT [--units ...] [--values ...] [--level ...]
//            --artnet UNIVERSE [--seconds S] [--interface NAME]
// The instruments start at the given addresses (1 and 17 by default); the
// effect drives all of them, with the values of the scene's value list in
// the script's own units (the window shows some scaled: Circle's 0.5 turns a
// second is its 30 a minute); fewer values keep the description's defaults.
// Each control's step 0 sets its level at once (--level: one value for all
// instruments, or one per instrument in order, the last one repeated); Pan
// and Tilt start from the middle of their range (32768, 128 on one channel)
// unless --level says otherwise. Every control's slots take the equipment's value.
// play runs on a manual clock: the scene starts at 0 and at each time (ms,
// ascending) one merge goes out, printed as one line:
//   "250 ms: @1 Pan 39321 (1=153 2=153) Tilt 32768 (3=128 4=0) | @17 ..."
// run plays on a real worker for S seconds (10 by default) and sends the
// output as Art-Net to UNIVERSE (the chosen interface's broadcast address),
// printing "playing" once the port is open.
// Exit status: 0 done, 1 a file or the definition or effect could not be
// read, or the port could not be opened; 2 a usage error.
#include "tests/tools/tool_eqp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/net/net_address.h"
#include "engine/net/net_interfaces.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/artnet/an_if_mgr.h"
#include "remote/artnet/art_dmx.h"
#include "remote/artnet/artnet_port.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/manual_host.h"
#include "tests/tools/tool_args.h"

namespace {

using eq_playback_rig::PlaybackRig;
using tool_args::Number;

int EqpUsage() {
  std::fputs(
      "usage: quorvane-tool eqp play DEF EFFECT [--units A,B...] [--at MS,MS...] [--values V,V...]\n"
      "                              [--level CONTROL=VALUE[,VALUE...]...]\n"
      "       quorvane-tool eqp run DEF EFFECT [--units ...] [--values ...] [--level ...]\n"
      "                             --artnet UNIVERSE [--seconds S] [--interface NAME]\n",
      stderr);
  return 2;
}

struct Options {
  std::string definition;
  std::string effect;
  std::vector<uint16_t> units{1, 17};
  std::vector<uint32_t> times{0};
  std::vector<float> values;
  // Per control, the level of each instrument (the last repeated); empty:
  // Pan and Tilt in the middle.
  std::vector<std::pair<std::string, std::vector<long>>> levels;
  long universe = -1;
  long seconds = 10;
  std::string interface;
};

// "a,b,c" as numbers in [low, high].
bool NumberList(std::string_view text, long low, long high, std::vector<long>& out) {
  out.clear();
  while (true) {
    const size_t comma = text.find(',');
    long value = 0;
    if (!Number(text.substr(0, comma), low, high, &value)) return false;
    out.push_back(value);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool ValueList(std::string_view text, std::vector<float>& out) {
  out.clear();
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const LNumScan<double> scan = ScanDouble(item);
    if (item.empty() || scan.length != item.size()) return false;
    out.push_back(static_cast<float>(scan.value));
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool ReadOptions(int argc, char** argv, bool running, Options& options) {
  if (argc < 2) return false;
  options.definition = argv[0];
  options.effect = argv[1];
  std::vector<long> numbers;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string_view value = argv[i + 1];
    if (name == "--units") {
      if (!NumberList(value, 1, 512, numbers)) return false;
      options.units.assign(numbers.begin(), numbers.end());
    } else if (name == "--at" && !running) {
      if (!NumberList(value, 0, 3600000, numbers)) return false;
      options.times.assign(numbers.begin(), numbers.end());
      for (size_t t = 1; t < options.times.size(); ++t)
        if (options.times[t] < options.times[t - 1]) return false;
    } else if (name == "--values") {
      if (!ValueList(value, options.values)) return false;
    } else if (name == "--level") {
      const size_t equals = value.find('=');
      if (equals == std::string_view::npos || equals == 0 ||
          !NumberList(value.substr(equals + 1), 0, 65535, numbers))
        return false;
      options.levels.emplace_back(std::string(value.substr(0, equals)), numbers);
    } else if (name == "--artnet" && running) {
      if (!Number(value, 0, 0x7FFF, &options.universe)) return false;
    } else if (name == "--seconds" && running) {
      if (!Number(value, 1, 3600, &options.seconds)) return false;
    } else if (name == "--interface" && running) {
      options.interface = value;
    } else {
      return false;
    }
  }
  if (argc % 2 != 0) return false;
  return !running || options.universe >= 0;
}

// The rig for the options on `host`; null, with the reason printed, when a
// file cannot be read or does not parse.
std::unique_ptr<PlaybackRig> MakeRig(LAsyncHost& host, const Options& options) {
  std::string definition;
  std::string effect;
  if (!ReadWholeText(options.definition.c_str(), definition) || !ReadWholeText(options.effect.c_str(), effect))
    return nullptr;
  auto rig = std::make_unique<PlaybackRig>(host, definition, options.units);
  if (!rig->Ok()) {
    std::fprintf(stderr, "%s is not a definition\n", options.definition.c_str());
    return nullptr;
  }
  const size_t slash = options.effect.rfind('/');
  const std::string name = slash == std::string::npos ? options.effect : options.effect.substr(slash + 1);
  std::vector<uint16_t> units;
  for (size_t u = 0; u < options.units.size(); ++u) units.push_back(static_cast<uint16_t>(u));
  if (rig->AddEffect(name, effect, units, options.values) < 0) {
    std::fprintf(stderr, "%s is not an effect\n", options.effect.c_str());
    return nullptr;
  }
  for (const auto& [control, levels] : options.levels) {
    for (size_t u = 0; u < rig->set.InstrumentCount(); ++u)
      rig->SetLevel(u, control, static_cast<uint16_t>(levels[std::min(u, levels.size() - 1)]));
  }
  if (options.levels.empty()) {
    for (const char* control : {"Pan", "Tilt"}) {
      const int entry = rig->Entry(control);
      if (entry < 0) continue;
      const bool wide = rig->set.ChannelMap().Entry(static_cast<size_t>(entry)).count >= 2;
      rig->SetLevel(control, wide ? 0x8000 : 0x80);
    }
  }
  return rig;
}

// One line: the pan and tilt of every instrument in `slots` (slot 1 first).
void PrintLine(const PlaybackRig& rig, uint32_t ms, const std::vector<uint8_t>& slots) {
  std::string line = std::to_string(ms) + " ms:";
  for (size_t u = 0; u < rig.set.InstrumentCount(); ++u) {
    line += (u == 0 ? " @" : " | @") + std::to_string(rig.set.Instrument(u)->Base());
    for (const char* control : {"Pan", "Tilt"}) {
      const int entry = rig.Entry(control);
      const uint32_t first = rig.Slot(u, control);
      if (entry < 0 || first == 0) continue;
      const CEqChannelEntry& map = rig.set.ChannelMap().Entry(static_cast<size_t>(entry));
      uint32_t value = 0;
      std::string bytes;
      for (uint32_t i = 0; i < map.count; ++i) {
        const uint32_t slot = first + i * map.lsb;
        const uint8_t level = slot >= 1 && slot <= slots.size() ? slots[slot - 1] : 0;
        value = value << 8 | level;
        bytes += (i == 0 ? "" : " ") + std::to_string(slot) + "=" + std::to_string(level);
      }
      line += std::string(" ") + control + " " + std::to_string(value) + " (" + bytes + ")";
    }
  }
  std::printf("%s\n", line.c_str());
}

// Keeps the last frame that left the driver.
struct LastFrame {
  LastFrame()
      : port(this, [](void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
          if (note != CDmxInPort::Note::kArrived) return;
          auto& self = *static_cast<LastFrame*>(context);
          self.slots.assign(frame.Data().begin() + 1, frame.Data().begin() + frame.Length());
          frame.Complete();
        }) {}
  CDmxInPort port;
  std::vector<uint8_t> slots;  // under the engine lock
};

int Play(const Options& options) {
  engine_test::ManualHost host;
  std::unique_ptr<PlaybackRig> rig = MakeRig(host, options);
  if (!rig) return 1;
  LastFrame last;
  CDmxOutPort input;
  CDmxFrame frame;
  if (!input.Connect(rig->driver.GetInPort()) || !rig->driver.GetOutPort()->Connect(&last.port)) return 1;
  rig->Start();
  uint32_t now = 0;
  for (const uint32_t ms : options.times) {
    host.Advance(ms - now);
    now = ms;
    input.Send(frame);  // an empty input: one merge at exactly this moment
    PrintLine(*rig, ms, last.slots);
  }
  rig->driver.GetInPort()->Detach(&input);
  return 0;
}

int Run(const Options& options) {
  LRunLoopThread worker;
  if (!worker.IsRunning()) return 1;
  std::unique_ptr<PlaybackRig> rig = MakeRig(worker, options);
  if (!rig) return 1;
  LastFrame last;
  {
    LHostLock lock(worker);
    if (!rig->driver.GetOutPort()->Connect(&last.port)) return 1;
  }
  auto port = std::make_unique<CArtNetPort>(nullptr, &worker);
  auto mode = std::make_unique<CNetRcvMode>(port.get());
  mode->AddUser();
  int status = 0;
  if (port->GetTransportState() != CNetDmxMerge::TransportState::kReady) {
    std::fputs("the port could not be opened\n", stderr);
    status = 1;
  } else {
    LIfAddrs addrs;
    const CNetAddr destination =
        CNetAddr::IPv4(ChooseBroadcastAddress(addrs, DefaultInterfaceIndex(), options.interface), kArtNetUdpPort);
    CNetDmxClient* client = port->AddClient(nullptr, nullptr);
    port->BindClient(client, static_cast<uint32_t>(options.universe));
    rig->Start();
    {
      // Frames made before the scene started are not sent.
      LHostLock lock(worker);
      last.slots.clear();
    }
    std::printf("playing\n");
    std::fflush(stdout);
    // Hands the module's output to the port at its own rate, as the Art-Net
    // module does with each frame that reaches it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    std::vector<uint8_t> slots;
    while (std::chrono::steady_clock::now() < end) {
      {
        LHostLock lock(worker);
        slots = last.slots;
      }
      if (!slots.empty()) port->SetClientData(client, destination, slots);
      std::this_thread::sleep_for(std::chrono::milliseconds(CPlomTurnGen::kTurnMs));
    }
    port->RemoveClient(client);
  }
  mode->RemoveUser();
  mode.reset();
  port.reset();
  {
    LHostLock lock(worker);
    rig->driver.GetOutPort()->Detach(&last.port);
  }
  rig.reset();
  return status;
}

}  // namespace

int EqpPlaybackCommand(int argc, char** argv) {
  if (argc < 1) return EqpUsage();
  const std::string_view verb = argv[0];
  Options options;
  if (verb == "play" && ReadOptions(argc - 1, argv + 1, false, options)) return Play(options);
  if (verb == "run" && ReadOptions(argc - 1, argv + 1, true, options)) return Run(options);
  return EqpUsage();
}
