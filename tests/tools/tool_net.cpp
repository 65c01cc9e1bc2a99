/*
 * Sends or watches one universe of DMX levels over Art-Net or sACN, working directly on the
 * protocol's port. NetCommand picks the verb, ReadOptions fills an Options, and Send or Listen
 * builds a Port from it, so both verbs share one parser and one setup path. Sending hands the same
 * levels to a hub client in a loop on the main thread. Listening registers a callback that prints
 * on the worker while the main thread sleeps. Both engage the receive mode before they check the
 * transport state, and both undo their registrations before the Port is destroyed at the end of a
 * full run.
 */
#include "tests/tools/tool_net.h"

#include <netinet/in.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/net/net_address.h"
#include "engine/net/net_dmx_merge.h"
#include "engine/net/net_interfaces.h"
#include "engine/net/net_rcv_mode.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/artnet/an_if_mgr.h"
#include "remote/artnet/art_dmx.h"
#include "remote/artnet/artnet_port.h"
#include "remote/sacn/sacn_packet.h"
#include "remote/sacn/sacn_port.h"
#include "tests/tools/tool_args.h"

namespace {

using tool_args::Number;

// Local data older than 1 s drops out of the merge: refreshed well before.
constexpr auto kRefresh = std::chrono::milliseconds(200);

int NetUsage() {
  std::fputs(
      "usage: quorvane-tool net send artnet|sacn UNIVERSE [SLOT=LEVEL...] [--slots N] [--seconds S]\n"
      "                              [--priority P] [--interface NAME]\n"
      "       quorvane-tool net listen artnet|sacn UNIVERSE [--seconds S] [--interface NAME]\n",
      stderr);
  return 2;
}

// The levels carry no start code: slot N sits at index N - 1.
struct Options {
  bool sacn = false;
  long universe = 0;
  std::vector<uint8_t> levels;
  long seconds = 1;
  long priority = kE131DefaultPriority;
  std::string interface;
};

// On false the options may be partly filled, so the caller must not use them. An option without
// its value matches no branch that takes one and ends in a refusal. The send-only options are
// refused the same way when sending is false.
bool ReadOptions(int argc, char** argv, bool sending, Options* options) {
  if (argc < 2) return false;
  const std::string_view protocol = argv[0];
  if (protocol != "artnet" && protocol != "sacn") return false;
  options->sacn = protocol == "sacn";
  // Universe 0 exists in Art-Net but not in sACN, so "artnet 0" passes and "sacn 0" is refused.
  if (!Number(argv[1], options->sacn ? 1 : 0, options->sacn ? 63999 : 0x7FFF, &options->universe)) return false;
  // -1 means --slots was not given, which must stay distinct from an explicit 0.
  long slots = -1;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--seconds" && has_value) {
      if (!Number(argv[++i], 0, 3600, &options->seconds)) return false;
    } else if (arg == "--interface" && has_value) {
      options->interface = argv[++i];
    } else if (sending && arg == "--priority" && has_value) {
      if (!Number(argv[++i], 0, kE131MaxPriority, &options->priority)) return false;
    } else if (sending && arg == "--slots" && has_value) {
      if (!Number(argv[++i], 0, 512, &slots)) return false;
    } else if (sending && arg.find('=') != std::string_view::npos) {
      long slot = 0, level = 0;
      const size_t equals = arg.find('=');
      if (!Number(arg.substr(0, equals), 1, 512, &slot) || !Number(arg.substr(equals + 1), 0, 255, &level)) {
        return false;
      }
      // Grows only, and fills the gap with zeros: "5=10 3=7" gives 0 0 7 0 10. A slot named twice
      // keeps the later level.
      if (options->levels.size() < static_cast<size_t>(slot)) options->levels.resize(slot);
      options->levels[slot - 1] = static_cast<uint8_t>(level);
    } else {
      return false;
    }
  }
  // A whole universe unless told otherwise, as a console sends it.
  const size_t count = slots < 0 ? 512 : static_cast<size_t>(slots);
  // Pads but never cuts: "--slots 4 10=255" still gives 10 slots, the first nine at zero.
  if (options->levels.size() < count) options->levels.resize(count);
  return true;
}

// One port of either protocol on a worker of its own.
struct Port {
  // The sACN port is held by its own type until SetSettings has run, then moved into the common
  // base pointer.
  explicit Port(const Options& options) {
    if (options.sacn) {
      auto sacn = std::make_unique<CSacnPort>(nullptr, &worker);
      sacn->SetSettings(options.interface);
      hub = std::move(sacn);
    } else {
      hub = std::make_unique<CArtNetPort>(nullptr, &worker);
    }
    mode = std::make_unique<CNetRcvMode>(hub.get());
  }
  // The mode was built on a plain pointer to the hub, so it has to go first.
  ~Port() {
    mode.reset();
    hub.reset();
  }

  // Declared first so that it is destroyed last, after the hub that was given its address.
  LRunLoopThread worker;
  std::unique_ptr<CNetDmxMerge> hub;
  std::unique_ptr<CNetRcvMode> mode;
};

bool ReportTransport(CNetDmxMerge& hub) {
  if (hub.GetTransportState() == CNetDmxMerge::TransportState::kReady) return true;
  std::fputs("the port could not be opened\n", stderr);
  return false;
}

int Send(const Options& options) {
  Port port(options);
  port.mode->AddUser();
  if (!ReportTransport(*port.hub)) return 1;
  CNetAddr destination;
  if (options.sacn) {
    destination = CNetAddr::IPv4(SacnGroupAddress(static_cast<uint16_t>(options.universe)), kSacnUdpPort);
  } else {
    LIfAddrs addrs;
    destination = CNetAddr::IPv4(ChooseBroadcastAddress(addrs, DefaultInterfaceIndex(), options.interface),
                                 kArtNetUdpPort);
  }
  // No callback: this client only supplies levels.
  CNetDmxClient* client = port.hub->AddClient(nullptr, nullptr);
  port.hub->BindClient(client, static_cast<uint32_t>(options.universe));
  port.hub->SetClientPriority(client, static_cast<uint8_t>(options.priority));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
  // The body runs before the clock is checked, so "--seconds 0" still hands over the levels once;
  // the default 1 s gives about five rounds of 200 ms.
  do {
    port.hub->SetClientData(client, destination, options.levels);
    std::this_thread::sleep_for(kRefresh);
  } while (std::chrono::steady_clock::now() < end);
  port.hub->RemoveClient(client);
  port.mode->RemoveUser();
  return 0;
}

// What the listener prints, on the worker under the hub's lock.
struct Printer {
  // Taken from the latest raw datagram, since the line is printed on a later merge event.
  CNetAddr source;
  std::vector<uint8_t> last;
  uint32_t last_senders = 0;
  // Makes the first merge print even if it equals the initial empty state.
  bool printed = false;

  static void Heard(void* self, const CNetDmxEvent& event) {
    auto* printer = static_cast<Printer*>(self);
    if (event.kind == CNetDmxEvent::kRawDatagram) {
      printer->source = event.source;
      return;
    }
    if (event.kind != CNetDmxEvent::kMergedData) return;
    std::vector<uint8_t> levels(event.data, event.data + event.count);
    // A sender that times out may leave the levels as they were (its last
    // packets carried zeros), so a change in the count is printed too.
    if (printer->printed && levels == printer->last && event.senders_merged == printer->last_senders) return;
    printer->printed = true;
    printer->last = levels;
    printer->last_senders = event.senders_merged;
    std::string line = "from " + FormatIPv4(printer->source.IPv4Address()) + " senders " +
                       std::string(FormatULong(event.senders_merged).View()) + ":";
    // The data starts at slot 1, so index 0 prints as slot 1: levels 10 0 30 give " 1=10 3=30",
    // and all zeros leave nothing after the colon.
    for (size_t i = 0; i < levels.size(); ++i) {
      if (levels[i] == 0) continue;
      line += " " + std::string(FormatULong(i + 1).View()) + "=" + std::string(FormatULong(levels[i]).View());
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
};

int Listen(const Options& options) {
  Port port(options);
  Printer printer;
  // Registered and bound before the hold below, so the callback is in place when the receive path
  // is engaged.
  CNetDmxClient* client = port.hub->AddClient(&printer, &Printer::Heard);
  port.hub->BindClient(client, static_cast<uint32_t>(options.universe));
  port.mode->Hold();
  if (!ReportTransport(*port.hub)) return 1;
  std::printf("listening\n");
  // Flushed at once, so a script reading through a pipe can wait for this line before it sends.
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
  port.mode->Release();
  port.hub->RemoveClient(client);
  return 0;
}

}  // namespace

int NetCommand(int argc, char** argv) {
  if (argc < 1) return NetUsage();
  const std::string_view verb = argv[0];
  Options options;
  if (verb == "send" && ReadOptions(argc - 1, argv + 1, true, &options)) return Send(options);
  if (verb == "listen" && ReadOptions(argc - 1, argv + 1, false, &options)) return Listen(options);
  return NetUsage();
}
