// The peer network's per-frame work on a full frame (start code and 512
// slots of a lit stage): run-length coding and scrambling a type-12 packet,
// and unscrambling and decoding it back, each against a plain copy of the
// frame's 513 bytes in the same run.
// Then the receive path through a listening peer's own port, on
// bench_udp_rx's harness: a sender process connects to the peer as another
// workstation would (a request, the peer's accept) and sends type-12 packets
// of a full frame, each with its send time in slots 1-8; CPU per received
// frame, drops and latency print beside the bare poll + recvmmsg(64) loop
// (goal: within 2x). Runs inside tools/isolated; --seconds=S per case,
// --no-sockets leaves the receive path out.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "bench/udp_rx_measure.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/peernet/peer_codec.h"
#include "remote/peernet/peer_net.h"
#include "tests/support/timer_support.h"

namespace {

std::array<uint8_t, kPeerMaxFrameBytes> Frame() {
  std::array<uint8_t, kPeerMaxFrameBytes> frame{};
  // Runs of equal levels, dark channels and changing ones, as a show has.
  for (size_t i = 1; i < frame.size(); ++i) frame[i] = (i / 24) % 3 == 0 ? 0 : static_cast<uint8_t>(i * 7 / 5);
  return frame;
}

void BM_CopyFrame(benchmark::State& state) {
  const auto frame = Frame();
  std::array<uint8_t, kPeerMaxFrameBytes> copy{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(frame.data());
    std::memcpy(copy.data(), frame.data(), frame.size());
    benchmark::DoNotOptimize(copy.data());  // else the unread copy is left out
    benchmark::ClobberMemory();
  }
}

void BM_EncodeAndScramble(benchmark::State& state) {
  const auto frame = Frame();
  std::array<uint8_t, kPeerMaxCodeBytes> code{};
  std::array<uint8_t, kPeerPacketBytes> packet{};
  const uint32_t key = PeerKeyOf("pw");
  for (auto _ : state) {
    benchmark::DoNotOptimize(frame.data());
    const size_t length = PeerRleEncode(frame, code);
    benchmark::DoNotOptimize(
        PeerBuildPacket(PeerPacket::kDmxData, 1, 2, std::span(code).first(length), key, packet));
    benchmark::ClobberMemory();
  }
}

void BM_UnscrambleAndDecode(benchmark::State& state) {
  std::array<uint8_t, kPeerMaxCodeBytes> code{};
  std::array<uint8_t, kPeerPacketBytes> packet{};
  const size_t code_length = PeerRleEncode(Frame(), code);
  const size_t length = PeerBuildPacket(PeerPacket::kDmxData, 1, 2, std::span(code).first(code_length),
                                        PeerKeyOf("pw"), packet);
  std::array<uint8_t, kPeerMaxFrameBytes + 1> frame{};
  const uint32_t key = PeerKeyOf("pw");
  for (auto _ : state) {
    std::array<uint8_t, 2> head = {packet[1], packet[2]};
    PeerScrambler(key).Unscramble(head);
    benchmark::DoNotOptimize(head.data());
    benchmark::DoNotOptimize(PeerRleDecode(std::span(packet).subspan(3, length - 3), frame));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_CopyFrame);
BENCHMARK(BM_EncodeAndScramble);
BENCHMARK(BM_UnscrambleAndDecode);

// ---- The receive path through the peer's port

using namespace bench_udp_rx;

constexpr char kPassword[] = "pw";  // the listening peer's own password
constexpr uint8_t kSenderSession = 0x5A;

// The sender process: connects to the peer on `port`, then sends `streams`
// type-12 packets a frame at 44 frames a second for `seconds`, each frame
// coded and scrambled as it goes out, bursty or spread in 16 slices.
[[noreturn]] void RunPeerSender(uint16_t port, int streams, bool even, double seconds) {
  uint16_t own_port = 0;
  const int fd = bench_udp::OpenLoopbackUdp(0, &own_port);
  const sockaddr_in peer = bench_udp::LoopbackAddress(port);
  const uint32_t key = PeerKeyOf(kPassword);
  std::array<uint8_t, kPeerPacketBytes> packet{};
  const size_t request_length =
      PeerBuildRequest(1, kSenderSession, PeerKeyOf(""), kPassword, 1, key, packet);
  bool accepted = false;
  for (int attempt = 0; attempt < 50 && !accepted; ++attempt) {
    sendto(fd, packet.data(), request_length, 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    pollfd watched{fd, POLLIN, 0};
    while (!accepted && poll(&watched, 1, 100) > 0) {
      uint8_t reply[kPeerPacketBytes];
      const ssize_t got = recv(fd, reply, sizeof reply, 0);
      accepted = got >= 4 && reply[0] == static_cast<uint8_t>(PeerPacket::kAccept);
    }
  }
  if (!accepted) _exit(1);
  std::array<uint8_t, kPeerMaxFrameBytes> frame = Frame();
  std::array<uint8_t, kPeerMaxCodeBytes> code{};
  const int frames = static_cast<int>(seconds * kFramesPerSecond);
  const int slices = even ? 16 : 1;
  const int64_t frame_ns = 1000000000 / kFramesPerSecond;
  const int64_t start = NowNs() + 20000000;
  uint8_t nonce = 0;
  for (int f = 0; f < frames; ++f) {
    for (int slice = 0; slice < slices; ++slice) {
      const int64_t due = start + f * frame_ns + slice * frame_ns / slices;
      timespec at{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
      const int count = streams / slices + (slice < streams % slices ? 1 : 0);
      for (int k = 0; k < count; ++k) {
        const int64_t now = NowNs();
        std::memcpy(frame.data() + 1, &now, sizeof now);
        const size_t code_length = PeerRleEncode(frame, code);
        const size_t length =
            PeerBuildPacket(PeerPacket::kDmxData, ++nonce, kSenderSession, std::span(code).first(code_length), key, packet);
        sendto(fd, packet.data(), length, 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
      }
    }
  }
  _exit(0);
}

// The listening peer's owner: accepts the request on the main thread and
// notes each frame on the worker, as the Network window hands it on.
class PeerOwner final : public LHandler {
 public:
  explicit PeerOwner(Tally& tally) : m_tally(tally) {}
  CPlomNetPeer* peer = nullptr;
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CPlomNetPeer_Conn)) peer->Accept();
    if (in.Is(CPlomNetPeer_Recv)) m_tally.Note(peer->ReceivedFrame().subspan(1), NowNs());
    return LMessage::Empty();
  }

 private:
  Tally& m_tally;
};

Result PeerPath(int streams, bool even, double seconds) {
  Tally tally(static_cast<size_t>(seconds * kFramesPerSecond * streams));
  std::atomic<bool> stop{false};
  LRunLoopThread worker;
  PeerOwner owner(tally);
  auto peer = std::make_unique<CPlomNetPeer>(&owner, &worker);
  owner.peer = peer.get();
  peer->SetOwnPassword(kPassword);
  uint16_t port = 0;
  close(bench_udp::OpenLoopbackUdp(0, &port));
  if (peer->Listen(port) != 0) {
    std::printf("  (the peer could not listen on %u)\n", port);
    return {};
  }
  Result result = Measure(port, streams, even, seconds, tally, stop, [&] {
    // Often until the request is accepted, then seldom: the main thread
    // has nothing more to do, and its wakes count in the CPU per frame.
    while (!stop.load()) {
      worker.DeliverOnMainThread();
      timer_support::RunDueTimers();
      usleep(peer->GetState() == CPlomNetPeer::kConnected ? 50000 : 2000);  // as the bare loop's poll
    }
  }, Payload::kPeerData);
  if (peer->GetState() != CPlomNetPeer::kConnected) std::printf("  (the sender did not connect)\n");
  peer->Close();
  peer.reset();
  return result;
}

void PeerRows(double seconds) {
  std::printf("\nThe peer's receive path, type-12 packets of a full frame at %d frames a second, %.1f s a case\n",
              kFramesPerSecond, seconds);
  std::printf("  %-26s %11s %8s  %9s %9s %7s  %7s %7s\n", "path", "CPU/dgram", "vs bare", "received", "lost",
              "rcvbuf", "p50", "p99");
  // One workstation sends one stream; more streams load the same path harder.
  for (int streams : {1, 64, 512}) {
    for (bool even : {false, true}) {
      std::printf("%d frames per 1/44 s, %s\n", streams, even ? "evenly paced" : "bursty");
      const Result bare = BareLoop(streams, even, seconds, 0);
      Print("bare poll+recvmmsg(64)", bare, bare.cpu_per_datagram_us);
      Print("peer, own port", PeerPath(streams, even, seconds), bare.cpu_per_datagram_us);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The peer's sender first: HandleSenderOption knows only the plain and OSC
  // payloads.
  for (int k = 1; k < argc; ++k) {
    unsigned port = 0;
    int streams = 0, even = 0, payload = 0;
    long ms = 0;
    if (std::sscanf(argv[k], "--sender=%u:%d:%d:%ld:%d", &port, &streams, &even, &ms, &payload) == 5 &&
        payload == static_cast<int>(Payload::kPeerData)) {
      RunPeerSender(static_cast<uint16_t>(port), streams, even != 0, static_cast<double>(ms) / 1000);
    }
  }
  HandleSenderOption(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  double seconds = 2.0;
  bool sockets = true;
  std::vector<char*> rest = {argv[0]};
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg.rfind("--seconds=", 0) == 0) {
      seconds = std::max(0.5, std::atof(arg.c_str() + 10));
    } else if (arg == "--no-sockets") {
      sockets = false;
    } else {
      rest.push_back(argv[k]);
    }
  }
  const int code = bench::RunWithRatios(
      static_cast<int>(rest.size()), rest.data(),
      {
          {"BM_EncodeAndScramble", "BM_CopyFrame", "code and scramble a full frame vs copying 513 bytes"},
          {"BM_UnscrambleAndDecode", "BM_CopyFrame", "unscramble and decode it vs copying 513 bytes"},
      });
  if (sockets) PeerRows(seconds);
  return code;
}
