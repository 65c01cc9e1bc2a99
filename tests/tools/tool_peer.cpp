// quorvane-tool peer: one end of the peer network from the command line.
//   peer key PASSWORD
//   peer listen PORT [--password PW] [--count N] [--seconds S] [--send HEX]
//   peer connect ADDRESS PORT [--password PW] [--own-password PW]
//                [--listen-port P] [--count N] [--seconds S] [--send HEX]
// key prints the key of a password as Python's hex() does. listen answers
// requests with its own password (empty by default); connect asks ADDRESS:PORT.
// Both print "connected" when the connection stands, "frame N: xx xx ..."
// for each frame received (N its length), send the frame HEX every 100 ms
// while connected, and end after N frames or S seconds (10 by default).
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/net_address.h"
#include "foundation/runtime/timer.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/peernet/peer_codec.h"
#include "remote/peernet/peer_net.h"
#include "tests/support/timer_support.h"
#include "tests/tools/tool_args.h"

namespace {

using tool_args::Number;

int PeerUsage() {
  std::fputs(
      "usage: quorvane-tool peer key PASSWORD\n"
      "       quorvane-tool peer listen PORT [--password PW] [--count N] [--seconds S] [--send HEX]\n"
      "       quorvane-tool peer connect ADDRESS PORT [--password PW] [--own-password PW]\n"
      "                     [--listen-port P] [--count N] [--seconds S] [--send HEX]\n",
      stderr);
  return 2;
}

bool Hex(std::string_view text, std::vector<uint8_t>* out) {
  if (text.size() % 2 != 0 || text.size() > 2 * kPeerMaxFrameBytes) return false;
  if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const uint32_t high = HexDigitValue(text[i]);
    const uint32_t low = HexDigitValue(text[i + 1]);
    out->push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

struct Options {
  std::string password;      // listen: our own; connect: the other end's
  std::string own_password;  // connect: ours
  uint32_t address = 0;
  long port = 0;
  long listen_port = 0;
  long count = 0;
  long seconds = 10;
  std::vector<uint8_t> send;
};

// The tool's window: accepts every request, prints what happens.
class Printer : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(CPlomNetPeer_Conn) && !in.Is(CPlomNetPeer_Stat) && !in.Is(CPlomNetPeer_Recv)) {
      return LHandler::Handle(in);
    }
    auto* peer = static_cast<CPlomNetPeer*>(in.Origin());
    if (in.Is(CPlomNetPeer_Conn)) {
      peer->Accept();
    } else if (in.Is(CPlomNetPeer_Stat)) {
      const bool now = peer->GetState() == CPlomNetPeer::kConnected;
      if (now && !connected) Print("connected\n");
      connected = now;
    } else {
      const auto frame = peer->ReceivedFrame();
      std::string line = "frame ";
      line += FormatULong(frame.size()).View();
      line += ':';
      for (uint8_t b : frame) {
        line += ' ';
        line += FormatHex(b, false, false, 2).View();
      }
      line += '\n';
      Print(line);
      ++frames;
    }
    return {};
  }
  void Print(std::string_view text) {
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  std::mutex mutex;
  bool connected = false;        // main thread
  std::atomic<long> frames{0};   // counted on the worker
};

using timer_support::RunDueTimers;

int Run(const Options& options, bool connecting) {
  LRunLoopThread worker;
  Printer printer;
  auto peer = std::make_unique<CPlomNetPeer>(&printer, &worker);
  peer->SetOwnPassword(connecting ? options.own_password : options.password);
  const auto listen_port = static_cast<uint16_t>(connecting ? options.listen_port : options.port);
  if (peer->Listen(listen_port) != 0) {
    std::fputs("the port could not be opened\n", stderr);
    return 1;
  }
  if (connecting) {
    peer->Connect(CNetAddr::IPv4(options.address, static_cast<uint16_t>(options.port)), options.password);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
  auto next_send = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end &&
         (options.count == 0 || printer.frames.load() < options.count)) {
    pollfd watched{worker.MainDeliveryFd(), POLLIN, 0};
    if (poll(&watched, 1, 10) > 0) worker.DeliverOnMainThread();
    RunDueTimers();
    if (!options.send.empty() && printer.connected && std::chrono::steady_clock::now() >= next_send) {
      peer->SendDmx(options.send);
      next_send = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    }
  }
  const bool done = options.count == 0 || printer.frames.load() >= options.count;
  // A goodbye to a connected peer before the port closes.
  peer->Disconnect();
  for (int i = 0; i < 5; ++i) poll(nullptr, 0, 10);
  peer.reset();
  return done ? 0 : 1;
}

}  // namespace

int PeerCommand(int argc, char** argv) {
  if (argc < 1) return PeerUsage();
  const std::string_view verb = argv[0];
  if (verb == "key" && argc == 2) {
    std::printf("%s\n", FormatHex(PeerKeyOf(argv[1]), true, false, 0).CStr());
    return 0;
  }
  const bool connecting = verb == "connect";
  if (!connecting && verb != "listen") return PeerUsage();
  Options options;
  int i = 1;
  if (connecting) {
    if (argc < 3) return PeerUsage();
    options.address = ParseIPv4(argv[1]);
    if (!Number(argv[2], 1, 65535, &options.port)) return PeerUsage();
    i = 3;
  } else {
    if (argc < 2 || !Number(argv[1], 1, 65535, &options.port)) return PeerUsage();
    i = 2;
  }
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (!has_value) return PeerUsage();
    if (arg == "--password") {
      options.password = argv[++i];
    } else if (connecting && arg == "--own-password") {
      options.own_password = argv[++i];
    } else if (connecting && arg == "--listen-port") {
      if (!Number(argv[++i], 0, 65535, &options.listen_port)) return PeerUsage();
    } else if (arg == "--count") {
      if (!Number(argv[++i], 0, 1000000, &options.count)) return PeerUsage();
    } else if (arg == "--seconds") {
      if (!Number(argv[++i], 1, 3600, &options.seconds)) return PeerUsage();
    } else if (arg == "--send") {
      if (!Hex(argv[++i], &options.send)) return PeerUsage();
    } else {
      return PeerUsage();
    }
  }
  return Run(options, connecting);
}
