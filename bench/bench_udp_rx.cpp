// DMX-sized datagrams (638 bytes, 44 frames a second per universe) from a
// sender process into each receive path of the engine, beside a bare
// one-thread poll + recvmmsg(64) loop measured in the same run.
// For 128, 512 and 4,096 universes, sent in a burst at the start of each
// frame or paced evenly across it, each path prints: CPU per received
// datagram (getrusage of this process: every thread of the path counts),
// drops (sent - received, and the kernel's UDP RcvbufErrors counter from
// /proc/net/snmp before and after), and p50/p99 latency from the send to the
// handler (both clocks CLOCK_MONOTONIC). The ratio is CPU per datagram against
// the bare loop of the same case. The multiplexer's CPU is also split: its
// client (the worker thread, which in the serving copy reads the port
// itself, fills every connection's ring and reads its own) and its server
// (the rest of the process: the server's loop thread, left with the
// rendezvous and the connections; the bench's own threads only sleep). The OSC input
// row reads "/dmx" messages whose blob is a whole frame (532-byte
// datagrams) through the OSC receiver and applies each to a frame, as the
// OSC module does; its sender sends those instead.
// Runs inside tools/isolated (scripts/bench.sh does not); arguments:
// --seconds=S per case (default 2), --universes=N to run one count only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/udp_loopback.h"
#include "bench/udp_rx_measure.h"
#include "engine/net/udp_batch.h"
#include "engine/net/udp_mux.h"
#include "engine/net/udp_port.h"
#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/osc/osc_input.h"

namespace {

using namespace bench_udp_rx;

constexpr uint16_t kMuxPort = 16454;  // the multiplexer's UDP port inside the namespace

class PortReader : public LHandler {
 public:
  PortReader(LRunLoopThread& worker, Tally& tally) : m_port(this, &worker), m_tally(tally) {}
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(CUDPPort_Read)) return LHandler::Handle(in);
    m_tally.Note({m_buffer, m_port.ReceivedLength()}, NowNs());
    m_port.Receive(m_buffer);
    return LMessage::Empty();
  }
  void Start() { m_port.Receive(m_buffer); }
  CBsdUDPPort m_port;

 private:
  Tally& m_tally;
  uint8_t m_buffer[2048] = {};
};

Result PortPath(int universes, bool even, double seconds) {
  Tally tally(static_cast<size_t>(seconds * kFramesPerSecond * universes));
  std::atomic<bool> stop{false};
  LRunLoopThread worker;
  PortReader reader(worker, tally);
  reader.m_port.Open(0, 0);
  {
    LHostLock lock(worker);
    reader.Start();
  }
  Result result = Measure(reader.m_port.BoundPort(), universes, even, seconds, tally, stop, [&] {
    while (!stop.load()) usleep(20000);
  });
  reader.m_port.Close();
  return result;
}

struct SockReader {
  CUdpRecvSock* sock = nullptr;
  Tally* tally = nullptr;
  uint8_t buffer[2048] = {};
  static void Callback(void* context, uint32_t kind) {
    auto* self = static_cast<SockReader*>(context);
    if (kind != CUdpRecvSock::kReadable) return;
    CNetAddr source;
    int got;
    while ((got = self->sock->RecvFrom(&source, self->buffer)) > 0)
      self->tally->Note({self->buffer, static_cast<size_t>(got)}, NowNs());
  }
};

Result RecvSockPath(int universes, bool even, double seconds) {
  Tally tally(static_cast<size_t>(seconds * kFramesPerSecond * universes));
  std::atomic<bool> stop{false};
  LRunLoopThread worker;
  SockReader reader;
  reader.tally = &tally;
  CUdpRecvSock sock(&worker, &reader, &SockReader::Callback);
  reader.sock = &sock;
  {
    LHostLock lock(worker);
    sock.Open(0, CUdpRecvSock::Family::kIPv4, CUdpRecvSock::kNoScope,
              CUdpRecvSock::PortSharing::kExclusive);
    SockReader::Callback(&reader, CUdpRecvSock::kReadable);  // arms reading
  }
  Result result = Measure(sock.BoundPort(), universes, even, seconds, tally, stop, [&] {
    while (!stop.load()) usleep(20000);
  });
  LHostLock lock(worker);
  sock.Close();
  return result;
}

double ThreadCpuSeconds(clockid_t clock) {
  timespec used{};
  clock_gettime(clock, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

struct MuxReader : LHandler {
  std::atomic<bool> has_clock{false};
  clockid_t worker_clock{};
  LRunLoopThread* worker = nullptr;
  CUdpMux* mux = nullptr;
  Tally* tally = nullptr;
  LAsyncSignal* drain = nullptr;
  uint8_t buffer[2048] = {};
  void Drain() {
    CNetAddr source;
    int got;
    while ((got = mux->Receive(&source, buffer)) > 0)
      tally->Note({buffer, static_cast<size_t>(got)}, NowNs());
  }
  // Data may come on another thread: the worker reads it.
  static void Callback(void* context, uint32_t code) {
    auto* self = static_cast<MuxReader*>(context);
    if (code != CUdpMux::kCodeData || !self->mux) return;
    if (self->worker->IsWorkerThread()) {
      self->Drain();
    } else {
      self->drain->Post();
    }
  }
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LAsyncSignal_X)) return LMessage::Empty();
    if (!has_clock.load()) {
      pthread_getcpuclockid(pthread_self(), &worker_clock);
      has_clock.store(true);
    }
    if (mux) Drain();
    return LMessage::Empty();
  }
};

Result MuxPath(int universes, bool even, double seconds) {
  Tally tally(static_cast<size_t>(seconds * kFramesPerSecond * universes));
  std::atomic<bool> stop{false};
  LRunLoopThread worker;
  MuxReader reader;
  reader.worker = &worker;
  reader.tally = &tally;
  LAsyncSignal drain(&reader, &worker);
  reader.drain = &drain;
  CUdpMux mux(&worker, &reader, &MuxReader::Callback,
              {kMuxPort, "quorvane-bench-udpmux-" + std::to_string(getpid())});
  {
    LHostLock lock(worker);
    reader.mux = &mux;
    mux.Start();
  }
  // Connected, and taken on by the server, which relays nothing before.
  const auto ready = [&] { return mux.IsConnected() && mux.Server().LinkCount() > 0; };
  for (int k = 0; k < 100 && !ready(); ++k) usleep(10000);
  if (!ready()) {
    std::printf("  (multiplexer did not connect)\n");
    return {};
  }
  {
    LHostLock lock(worker);
    reader.Drain();
  }
  drain.Post();  // learns the worker's CPU clock
  while (!reader.has_clock.load()) usleep(1000);
  const double client_before = ThreadCpuSeconds(reader.worker_clock);
  Result result = Measure(kMuxPort, universes, even, seconds, tally, stop, [&] {
    while (!stop.load()) usleep(20000);
  });
  if (result.received > 0) {
    const double per = 1e6 / static_cast<double>(result.received);
    result.client_cpu_us = (ThreadCpuSeconds(reader.worker_clock) - client_before) * per;
    result.server_cpu_us = result.cpu_per_datagram_us - result.client_cpu_us;
  }
  LHostLock lock(worker);
  mux.Stop();
  reader.mux = nullptr;
  return result;
}

// Each message applied to a frame as the OSC module's receive mode does; the
// send time sits in slots 1 to 8.
struct OscFrameReader {
  Tally* tally = nullptr;
  SOscDmxFrames frames{};
  static void Listen(void* context, COscPattern& pattern, const COscArgList& args) {
    auto* self = static_cast<OscFrameReader*>(context);
    if (OscToDmx(self->frames, pattern, args, "/dmx") != 1) return;
    self->tally->Note({self->frames[0].bytes.data() + 1, 8}, NowNs());
  }
};

Result OscPath(int universes, bool even, double seconds) {
  Tally tally(static_cast<size_t>(seconds * kFramesPerSecond * universes));
  std::atomic<bool> stop{false};
  LRunLoopThread worker;
  COscInHub hub(&worker);
  OscFrameReader reader;
  reader.tally = &tally;
  hub.AddListener(&reader, &OscFrameReader::Listen);
  COscReceiver receiver(nullptr, &worker, &hub);
  if (receiver.Open(0) != 0) {
    std::printf("  (the OSC receiver did not open)\n");
    return {};
  }
  Result result = Measure(
      receiver.BoundPort(), universes, even, seconds, tally, stop,
      [&] {
        while (!stop.load()) usleep(20000);
      },
      Payload::kOscBlob);
  receiver.Close();
  hub.RemoveListener(&reader, &OscFrameReader::Listen);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  HandleSenderOption(argc, argv);
  double seconds = 2.0;
  int only = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg.rfind("--seconds=", 0) == 0) seconds = std::max(0.5, std::atof(arg.c_str() + 10));
    if (arg.rfind("--universes=", 0) == 0) only = std::atoi(arg.c_str() + 12);
  }
  signal(SIGPIPE, SIG_IGN);
  std::printf("UDP receive paths, %zu-byte datagrams at %d frames a second, %.1f s a case\n",
              kDatagramBytes, kFramesPerSecond, seconds);
  std::printf("  %-26s %11s %8s  %9s %9s %7s  %7s %7s\n", "path", "CPU/dgram", "vs bare",
              "received", "lost", "rcvbuf", "p50", "p99");
  for (int universes : {128, 512, 4096}) {
    if (only != 0 && universes != only) continue;
    for (bool even : {false, true}) {
      std::printf("%d universes, %s\n", universes, even ? "evenly paced" : "bursty");
      const Result bare = BareLoop(universes, even, seconds, 0);
      Print("bare poll+recvmmsg(64)", bare, bare.cpu_per_datagram_us);
      Print("bare, 1 ms hold-off", BareLoop(universes, even, seconds, 1000),
            bare.cpu_per_datagram_us);
      Print("CUDPPort", PortPath(universes, even, seconds), bare.cpu_per_datagram_us);
      Print("CUdpRecvSock", RecvSockPath(universes, even, seconds), bare.cpu_per_datagram_us);
      Print("multiplexer client", MuxPath(universes, even, seconds), bare.cpu_per_datagram_us);
      Print("OSC input, /dmx blobs", OscPath(universes, even, seconds), bare.cpu_per_datagram_us);
    }
  }
  return 0;
}
