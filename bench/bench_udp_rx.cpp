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
// client (the worker thread that reads its ring) and its server (the rest
// of the process, where the server's loop thread reads the port and fills
// the client's ring; the bench's own threads only sleep).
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
#include "engine/net/udp_batch.h"
#include "engine/net/udp_mux.h"
#include "engine/net/udp_port.h"
#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"

namespace {

constexpr size_t kDatagramBytes = 638;  // a full sACN data packet
constexpr int kFramesPerSecond = 44;
constexpr uint16_t kMuxPort = 16454;  // the multiplexer's UDP port inside the namespace
constexpr int kSenderBatch = 64;

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The kernel's UDP RcvbufErrors counter of this namespace.
uint64_t RcvbufErrors() {
  std::ifstream snmp("/proc/net/snmp");
  std::string names;
  std::string values;
  std::string line;
  while (std::getline(snmp, line)) {
    if (line.rfind("Udp: ", 0) != 0) continue;
    if (names.empty()) {
      names = line;
    } else {
      values = line;
      break;
    }
  }
  std::istringstream name_words(names);
  std::istringstream value_words(values);
  std::string name;
  std::string value;
  while (name_words >> name && value_words >> value) {
    if (name == "RcvbufErrors") {
      uint64_t number = 0;
      for (char c : value) number = number * 10 + static_cast<uint64_t>(c - '0');
      return number;
    }
  }
  return 0;
}

// What every receive path records: how many arrived and their latencies.
struct Tally {
  std::vector<int64_t> latency_ns;
  std::atomic<uint64_t> received{0};

  explicit Tally(size_t expected) { latency_ns.reserve(expected + 1024); }
  void Note(std::span<const uint8_t> datagram, int64_t now) {
    if (datagram.size() >= 8) {
      int64_t sent;
      std::memcpy(&sent, datagram.data(), sizeof sent);
      if (latency_ns.size() < latency_ns.capacity()) latency_ns.push_back(now - sent);
    }
    received.fetch_add(1, std::memory_order_relaxed);
  }
};

// The sender process: `universes` datagrams a frame at 44 frames a second for
// `seconds`, each stamped with its send time; bursty or spread in 16 slices.
[[noreturn]] void RunSender(uint16_t port, int universes, bool even, double seconds) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  bench_udp::LoopbackSendBatch batch(port, kSenderBatch, kDatagramBytes);
  const int frames = static_cast<int>(seconds * kFramesPerSecond);
  const int slices = even ? 16 : 1;
  const int64_t frame_ns = 1000000000 / kFramesPerSecond;
  const int64_t start = NowNs() + 20000000;
  for (int frame = 0; frame < frames; ++frame) {
    for (int slice = 0; slice < slices; ++slice) {
      const int64_t due = start + frame * frame_ns + slice * frame_ns / slices;
      timespec at{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
      int left = universes / slices + (slice < universes % slices ? 1 : 0);
      while (left > 0) {
        const int count = std::min(left, kSenderBatch);
        const int64_t now = NowNs();
        for (int k = 0; k < count; ++k) std::memcpy(batch.bytes.data() + k * kDatagramBytes, &now, 8);
        int done = 0;
        while (done < count) {
          const int sent = sendmmsg(fd, batch.headers.data() + done, static_cast<unsigned>(count - done), 0);
          if (sent <= 0) break;
          done += sent;
        }
        left -= count;
      }
    }
  }
  _exit(0);
}

struct Result {
  double cpu_per_datagram_us = 0;
  uint64_t sent = 0;
  uint64_t received = 0;
  uint64_t kernel_drops = 0;
  double p50_ms = 0;
  double p99_ms = 0;
  // Where a path has two sides: CPU per received datagram of each.
  double client_cpu_us = -1;
  double server_cpu_us = -1;
};

// Starts the sender as a new program image (this one, with --sender=...), not
// a fork: after a fork every page this process writes first would be copied
// while the sender lives, a cost that grows with the memory a path uses and
// is no part of receiving.
pid_t StartSender(uint16_t port, int universes, bool even, double seconds) {
  std::string sender_option = "--sender=" + std::to_string(port) + ":" +
                              std::to_string(universes) + ":" + (even ? "1" : "0") + ":" +
                              std::to_string(std::lround(seconds * 1000));
  char program[] = "/proc/self/exe";
  char* arguments[] = {program, sender_option.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0) return -1;
  return pid;
}

// Runs the sender against `port` while `receive` runs (it returns when `stop`
// is set), and gathers the figures.
template <typename Receive>
Result Measure(uint16_t port, int universes, bool even, double seconds, Tally& tally,
               std::atomic<bool>& stop, Receive receive) {
  const uint64_t drops_before = RcvbufErrors();
  const double cpu_before = CpuSeconds();
  const pid_t sender = StartSender(port, universes, even, seconds);
  std::atomic<bool> sender_done{false};
  std::thread waiter([&] {
    int status;
    waitpid(sender, &status, 0);
    timespec grace{0, 200000000};  // the last datagrams still on their way
    nanosleep(&grace, nullptr);
    sender_done.store(true);
    stop.store(true);
  });
  receive();
  waiter.join();
  Result result;
  result.cpu_per_datagram_us = 0;
  result.received = tally.received.load();
  result.sent = static_cast<uint64_t>(static_cast<int>(seconds * kFramesPerSecond)) *
                static_cast<uint64_t>(universes);
  const double cpu = CpuSeconds() - cpu_before;
  if (result.received > 0) result.cpu_per_datagram_us = cpu * 1e6 / static_cast<double>(result.received);
  result.kernel_drops = RcvbufErrors() - drops_before;
  std::vector<int64_t>& latency = tally.latency_ns;
  if (!latency.empty()) {
    std::sort(latency.begin(), latency.end());
    result.p50_ms = static_cast<double>(latency[latency.size() / 2]) / 1e6;
    result.p99_ms = static_cast<double>(latency[latency.size() * 99 / 100]) / 1e6;
  }
  return result;
}

int OpenReceiver(uint16_t* port) {
  const int fd = bench_udp::OpenLoopbackUdp(SOCK_NONBLOCK, port);
  SetDmxReceiveBuffer(fd);
  return fd;
}

// The baseline: one thread, poll, recvmmsg(64) until it comes back short;
// with a hold-off, a pause after a drain that found datagrams.
Result BareLoop(int universes, bool even, double seconds, int hold_off_us) {
  uint16_t port;
  const int fd = OpenReceiver(&port);
  Tally tally(static_cast<size_t>(seconds * kFramesPerSecond * universes));
  std::atomic<bool> stop{false};
  static uint8_t slots[64][2048];
  mmsghdr headers[64];
  iovec data[64];
  for (int k = 0; k < 64; ++k) {
    data[k] = {slots[k], sizeof slots[k]};
    headers[k] = mmsghdr{};
    headers[k].msg_hdr.msg_iov = &data[k];
    headers[k].msg_hdr.msg_iovlen = 1;
  }
  Result result = Measure(port, universes, even, seconds, tally, stop, [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      pollfd watched{fd, POLLIN, 0};
      if (poll(&watched, 1, 50) <= 0) continue;
      int found = 0;
      while (true) {
        const int got = recvmmsg(fd, headers, 64, MSG_DONTWAIT, nullptr);
        if (got <= 0) break;
        const int64_t now = NowNs();
        for (int k = 0; k < got; ++k) tally.Note({slots[k], headers[k].msg_len}, now);
        found += got;
        if (got < 64) break;
      }
      if (found > 1 && hold_off_us > 0) usleep(static_cast<useconds_t>(hold_off_us));
    }
  });
  close(fd);
  return result;
}

// CUDPPort on the worker: a receive always pending, renewed from the handler.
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

void Print(const char* path, const Result& result, double bare_cpu) {
  const uint64_t lost = result.sent > result.received ? result.sent - result.received : 0;
  std::printf("  %-26s %8.3f us %7.2fx  %9llu %9llu %7llu  %7.3f %7.3f ms\n", path,
              result.cpu_per_datagram_us,
              bare_cpu > 0 ? result.cpu_per_datagram_us / bare_cpu : 0.0,
              static_cast<unsigned long long>(result.received),
              static_cast<unsigned long long>(lost),
              static_cast<unsigned long long>(result.kernel_drops), result.p50_ms, result.p99_ms);
  if (result.client_cpu_us >= 0) {
    std::printf("    %-24s %8.3f us %7.2fx\n", "client (worker thread)", result.client_cpu_us,
                bare_cpu > 0 ? result.client_cpu_us / bare_cpu : 0.0);
    std::printf("    %-24s %8.3f us %7.2fx\n", "server (rest of process)", result.server_cpu_us,
                bare_cpu > 0 ? result.server_cpu_us / bare_cpu : 0.0);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2.0;
  int only = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    unsigned port = 0;
    int sender_universes = 0;
    int sender_even = 0;
    long sender_ms = 0;
    if (std::sscanf(arg.c_str(), "--sender=%u:%d:%d:%ld", &port, &sender_universes, &sender_even,
                    &sender_ms) == 4) {
      RunSender(static_cast<uint16_t>(port), sender_universes, sender_even != 0,
                static_cast<double>(sender_ms) / 1000);
    }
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
    }
  }
  return 0;
}
