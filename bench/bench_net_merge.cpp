// The network merge hub at show size. Per universe: two local clients at
// different priorities whose levels change every turn, and two remote
// senders; each 23 ms turn merges and decides the send of every universe and
// merges both senders' frames. 1, 64 and 512 universes, on a manual clock and
// a transport that only counts, reported as a ratio to copying the same bytes
// in the same run and as universes one core keeps at 44 frames a second
// (goal: 1,024 universes in and out, with the wire protocols' packet code).
// Receiving at 64, 512 and 4,096 universes, one sender each repeating its
// frame, one datagram per universe a pass: time per datagram, and as a ratio
// to copying the same datagrams in the same run (the universes' state is
// cold at the larger counts, as on the wire).
// Then the real receive paths: a sender process (bench_udp_rx's) feeds the
// hub's own socket transport and its multiplexer transport with 638-byte
// datagrams, which a stand-in parser hands to the hub round the universes;
// CPU per datagram and drops print beside the bare poll + recvmmsg(64) loop
// of the same run (goal: within 2x of it).
// Runs inside tools/isolated; --seconds=S per real-socket case (default 2),
// --universes=N for one count of the real-socket rows only, --no-sockets to
// skip them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "bench/udp_rx_measure.h"
#include "engine/net/net_dmx_merge.h"
#include "engine/net/udp_mux.h"
#include "engine/net/udp_port.h"
#include "foundation/threads/run_loop_thread.h"
#include "tests/support/manual_host.h"

namespace {

using namespace bench_udp_rx;

constexpr uint32_t kTurnMs = CNetDmxMerge::kChangeSpacingMs;
constexpr uint16_t kMuxPort = 16455;  // this bench's multiplexer port inside the namespace
constexpr uint32_t kSlots = 512;

// Hands out a turn's prepared datagrams; counts what is sent.
class CountingTransport final : public CNetDmxTransport {
 public:
  SendResult Send(const CNetAddr&, std::span<const uint8_t> datagram) override {
    bytes_sent += datagram.size();
    ++sent;
    return SendResult::kSent;
  }
  int Receive(CNetAddr* source, std::span<uint8_t> buffer) override {
    if (next >= incoming.size()) return 0;
    const auto& [from, bytes] = incoming[next++];
    *source = CNetAddr::IPv4(from, 5568);
    const size_t count = std::min(bytes.size(), buffer.size());
    std::memcpy(buffer.data(), bytes.data(), count);
    return static_cast<int>(count);
  }
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> incoming;
  size_t next = 0;
  uint64_t sent = 0;
  uint64_t bytes_sent = 0;
};

// The stand-in protocol: universe (u16, big-endian) and slots; packets are
// the merged slots behind a 2-byte universe.
class BenchHub final : public CNetDmxMerge {
 public:
  explicit BenchHub(LAsyncHost* host) : CNetDmxMerge(nullptr, host) {}
  ~BenchHub() override { Shutdown(); }

  // For the real-socket rows: a transport of the host's kind, and datagrams
  // spread over the universes in turn.
  std::unique_ptr<CNetDmxTransport> (*make)(BenchHub*) = nullptr;
  Tally* tally = nullptr;
  uint32_t universes = 1;
  uint32_t round_robin = 0;

 protected:
  uint32_t KeepAliveMs() const override { return 1000; }
  uint32_t SenderTimeoutMs() const override { return 2500; }
  std::unique_ptr<CNetDmxTransport> CreateTransport() override {
    if (make) return make(this);
    return std::make_unique<CountingTransport>();
  }
  bool SendUniverse(CNetDmxUniverse& universe) override {
    m_packet[0] = static_cast<uint8_t>(universe.Number() >> 8);
    m_packet[1] = static_cast<uint8_t>(universe.Number());
    const auto slots = universe.SentData();
    std::memcpy(m_packet + 2, slots.data(), slots.size());
    return Send(&universe, universe.Destination(),
                std::span<const uint8_t>(m_packet, 2 + slots.size()));
  }
  void ParseDatagram(uint32_t source, std::span<const uint8_t> datagram) override {
    if (tally) {
      // bench_udp_rx's datagrams: the send time, then filler.
      tally->Note(datagram, NowNs());
      if (datagram.size() < 8 + 2) return;
      Receive(source, round_robin++ % universes,
              datagram.subspan(8, std::min<size_t>(datagram.size() - 8, kSlots)));
      return;
    }
    if (datagram.size() < 2) return;
    Receive(source, (uint32_t{datagram[0]} << 8) | datagram[1], datagram.subspan(2));
  }

 private:
  uint8_t m_packet[2 + kSlots] = {};
};

// A hub with a counting transport on a manual clock, and its receive pass.
struct ManualHub {
  ManualHub() : hub(&host) {
    hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
    host.Advance(1);
    transport = static_cast<CountingTransport*>(hub.Transport());
  }
  // One receive pass over what the transport holds, then `ms` of the clock.
  void Pass(uint32_t ms) {
    transport->next = 0;
    CNetDmxMerge::OnTransport(&hub, 0);
    host.Advance(ms);
  }

  engine_test::ManualHost host;
  BenchHub hub;
  CountingTransport* transport = nullptr;
};

// One show of `universes` universes on the manual clock.
struct Show : ManualHub {
  explicit Show(uint32_t universes) {
    for (uint32_t u = 0; u < universes; ++u) {
      for (uint8_t k = 0; k < 2; ++k) {
        CNetDmxClient* client = hub.AddClient(nullptr, nullptr);
        hub.BindClient(client, u);
        hub.SetClientPriority(client, static_cast<uint8_t>(100 + 20 * k));
        clients.push_back(client);
      }
      for (uint32_t sender = 0; sender < 2; ++sender) {
        std::vector<uint8_t> packet(2 + kSlots, static_cast<uint8_t>(40 + sender));
        packet[0] = static_cast<uint8_t>(u >> 8);
        packet[1] = static_cast<uint8_t>(u);
        transport->incoming.emplace_back(0x0A000001 + sender, std::move(packet));
      }
    }
    levels.assign(kSlots, 0);
  }
  // One 23 ms turn: new local levels, both senders' frames, the sends.
  void Turn() {
    ++turn;
    levels[turn % kSlots] ^= 0x5A;  // a change every turn
    for (CNetDmxClient* client : clients) hub.SetClientData(client, destination, levels);
    for (auto& [source, packet] : transport->incoming) packet[2 + turn % kSlots] ^= 0x5A;
    Pass(kTurnMs);
  }

  std::vector<CNetDmxClient*> clients;
  std::vector<uint8_t> levels;
  CNetAddr destination = CNetAddr::IPv4(0x02FFFFFF, 5568);
  uint32_t turn = 0;
};

void BM_HubTurn(benchmark::State& state) {
  Show show(static_cast<uint32_t>(state.range(0)));
  for (int warm = 0; warm < 10; ++warm) show.Turn();
  const uint64_t sent_before = show.transport->sent;
  for (auto _ : state) show.Turn();
  state.counters["sent/turn"] = static_cast<double>(show.transport->sent - sent_before) /
                                static_cast<double>(state.iterations());
}
BENCHMARK(BM_HubTurn)->Arg(1)->Arg(64)->Arg(512);

// The same bytes copied: two local frames in, two remote frames in, one out.
void BM_CopySameBytes(benchmark::State& state) {
  const size_t universes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(universes * 5 * kSlots, 1);
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    from[0]++;
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopySameBytes)->Arg(1)->Arg(64)->Arg(512);

// Receiving at show size: one remote sender per universe repeating its frame
// (what most DMX packets are), one receiving client each that takes merged
// data only; one receive pass hands every universe's datagram to the hub in
// turn. Each universe's record is visited once a pass, as once a frame on
// the wire, so at many universes it is cold each time.
struct Listening : ManualHub {
  explicit Listening(uint32_t universes) {
    for (uint32_t u = 0; u < universes; ++u) {
      CNetDmxClient* client = hub.AddClient(nullptr, nullptr);
      hub.SetClientHearsDatagrams(client, false);
      hub.BindClient(client, u);
      std::vector<uint8_t> packet(2 + kSlots);
      packet[0] = static_cast<uint8_t>(u >> 8);
      packet[1] = static_cast<uint8_t>(u);
      for (uint32_t i = 0; i < kSlots; ++i) packet[2 + i] = static_cast<uint8_t>(u + i * 7);
      transport->incoming.emplace_back(0x0A000001, std::move(packet));
    }
  }
  void Pass() { ManualHub::Pass(1); }
};

void BM_ReceiveRepeats(benchmark::State& state) {
  const auto universes = static_cast<uint32_t>(state.range(0));
  Listening listening(universes);
  for (int warm = 0; warm < 3; ++warm) listening.Pass();
  for (auto _ : state) listening.Pass();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * universes);
}
BENCHMARK(BM_ReceiveRepeats)->Arg(64)->Arg(512)->Arg(4096);

// The same datagrams copied, one after the other, into one buffer.
void BM_CopyDatagrams(benchmark::State& state) {
  const auto universes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(universes * (2 + kSlots), 1);
  uint8_t to[2 + kSlots];
  for (auto _ : state) {
    for (size_t u = 0; u < universes; ++u) {
      std::memcpy(to, from.data() + u * sizeof to, sizeof to);
      benchmark::DoNotOptimize(to);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(universes));
}
BENCHMARK(BM_CopyDatagrams)->Arg(64)->Arg(512)->Arg(4096);

// --- Real sockets ---------------------------------------------------------------

// Reads what the sender sends through the hub's own transport on a worker.
Result HubPath(int universes, bool even, double seconds, bool mux) {
  Tally tally(static_cast<size_t>(seconds * kFramesPerSecond * universes));
  std::atomic<bool> stop{false};
  LRunLoopThread worker;
  BenchHub hub(&worker);
  std::string rendezvous = "quorvane-bench-merge-" + std::to_string(getpid());
  static CUdpMuxConfig config;
  config = {kMuxPort, rendezvous};
  hub.tally = &tally;
  hub.universes = static_cast<uint32_t>(universes);
  hub.make = mux ? +[](BenchHub* self) -> std::unique_ptr<CNetDmxTransport> {
    return std::make_unique<CNetDmxMuxTransport>(self->Host(), self, config);
  }
  : +[](BenchHub* self) -> std::unique_ptr<CNetDmxTransport> {
      auto own = std::make_unique<CNetDmxSockTransport>(self->Host(), self);
      if (own->Socket().Open(0, CUdpRecvSock::Family::kIPv4, CUdpRecvSock::kNoScope,
                             CUdpRecvSock::PortSharing::kExclusive) != 0)
        return nullptr;
      SetDmxReceiveBuffer(own->Socket().Descriptor());
      return own;
    };
  std::vector<CNetDmxClient*> clients;
  for (int u = 0; u < universes; ++u) {
    CNetDmxClient* client = hub.AddClient(nullptr, nullptr);
    hub.BindClient(client, static_cast<uint32_t>(u));
    clients.push_back(client);
  }
  hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
  uint16_t port = kMuxPort;
  {
    LHostLock lock(worker);
    if (!mux) port = static_cast<CNetDmxSockTransport*>(hub.Transport())->Socket().BoundPort();
  }
  if (mux) {
    bool ready = false;
    for (int k = 0; k < 200 && !ready; ++k) {
      {
        LHostLock lock(worker);
        auto* transport = static_cast<CNetDmxMuxTransport*>(hub.Transport());
        ready = transport && transport->Mux().IsConnected() &&
                transport->Mux().Server().LinkCount() > 0;
      }
      if (!ready) usleep(10000);
    }
    if (!ready) {
      std::printf("  (multiplexer did not connect)\n");
      return {};
    }
  }
  Result result = Measure(port, universes, even, seconds, tally, stop, [&] {
    while (!stop.load()) usleep(20000);
  });
  for (CNetDmxClient* client : clients) hub.RemoveClient(client);
  hub.SetTransport(CNetDmxMerge::Mode::kNone);
  return result;
}

void RealSocketRows(double seconds, int only) {
  std::printf(
      "\nThe hub's receive paths, %zu-byte datagrams at %d frames a second, %.1f s a case\n",
      kDatagramBytes, kFramesPerSecond, seconds);
  std::printf("  %-26s %11s %8s  %9s %9s %7s  %7s %7s\n", "path", "CPU/dgram", "vs bare",
              "received", "lost", "rcvbuf", "p50", "p99");
  for (int universes : {128, 512, 1024}) {
    if (only != 0 && universes != only) continue;
    for (bool even : {false, true}) {
      std::printf("%d universes, %s\n", universes, even ? "evenly paced" : "bursty");
      const Result bare = BareLoop(universes, even, seconds, 0);
      Print("bare poll+recvmmsg(64)", bare, bare.cpu_per_datagram_us);
      Print("hub, own socket", HubPath(universes, even, seconds, false), bare.cpu_per_datagram_us);
      Print("hub, multiplexer client", HubPath(universes, even, seconds, true),
            bare.cpu_per_datagram_us);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  HandleSenderOption(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  double seconds = 2.0;
  int only = 0;
  bool sockets = true;
  std::vector<char*> rest = {argv[0]};
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg.rfind("--seconds=", 0) == 0) {
      seconds = std::max(0.5, std::atof(arg.c_str() + 10));
    } else if (arg.rfind("--universes=", 0) == 0) {
      only = std::atoi(arg.c_str() + 12);
    } else if (arg == "--no-sockets") {
      sockets = false;
    } else {
      rest.push_back(argv[k]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nMerge and send decision per 23 ms turn (same run):\n");
  for (const char* universes : {"1", "64", "512"}) {
    const double hub = reporter.Time(std::string("BM_HubTurn/") + universes);
    const double copy = reporter.Time(std::string("BM_CopySameBytes/") + universes);
    if (hub <= 0 || copy <= 0) continue;
    const double per_universe_ns = hub / std::atof(universes);
    std::printf(
        "  %4s universes: %7.2fx copying the same bytes, %8.0f universes per core at 44 fps\n",
        universes, hub / copy, 1e9 / (kFramesPerSecond * per_universe_ns));
  }
  std::printf("\nReceiving repeated frames, per datagram (same run):\n");
  for (const char* universes : {"64", "512", "4096"}) {
    const double hub = reporter.Time(std::string("BM_ReceiveRepeats/") + universes);
    const double copy = reporter.Time(std::string("BM_CopyDatagrams/") + universes);
    if (hub <= 0 || copy <= 0) continue;
    std::printf("  %4s universes: %7.1f ns, %6.2fx copying the datagram\n", universes,
                hub / std::atof(universes), hub / copy);
  }
  std::fflush(stdout);
  if (sockets) RealSocketRows(seconds, only);
  return 0;
}
