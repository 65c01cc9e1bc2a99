// The measurement half of the UDP receive benchmarks, shared by those that
// feed a receive path from a sender process: DMX-sized datagrams (638
// bytes, 44 frames a second per universe, each stamped with its send time)
// from this program started again as the sender, the CPU this process spends
// per received datagram, drops (sent - received, and the kernel's UDP
// RcvbufErrors counter), p50/p99 latency, and the bare poll + recvmmsg(64)
// loop every path is compared with. A program using it calls
// HandleSenderOption first thing in main.
// Runs inside tools/isolated.
#pragma once

#include <netinet/in.h>
#include <poll.h>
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
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/udp_loopback.h"
#include "engine/net/udp_batch.h"

namespace bench_udp_rx {
inline constexpr size_t kDatagramBytes = 638;  // a full sACN data packet
inline constexpr int kFramesPerSecond = 44;

inline constexpr int kSenderBatch = 64;

// What the sender puts in each datagram: 638 bytes with the send time first
// (a stand-in for an sACN data packet), or an OSC "/dmx" message whose blob
// is a whole frame (start code 0 and 512 slots) with the send time in slots
// 1 to 8, where a reader finds it after applying the frame. kPeerData is
// sent by bench_peer's own sender, which connects first.
enum class Payload : int { kPlain = 0, kOscBlob = 1, kPeerData = 2 };
inline constexpr size_t kOscStampOffset = 17;  // after "/dmx", ",b", the length and the start code

inline std::vector<uint8_t> SenderDatagram(Payload payload) {
  if (payload == Payload::kPlain) return std::vector<uint8_t>(kDatagramBytes, 0x5A);
  std::vector<uint8_t> bytes = {'/', 'd', 'm',  'x', 0, 0, 0, 0,  // address
                                ',', 'b', 0,    0,                // one blob
                                0,   0,   0x02, 0x01};            // 513 bytes
  bytes.push_back(0);                                             // start code
  bytes.resize(bytes.size() + 512, 0x5A);                         // slots
  bytes.resize(bytes.size() + 3, 0);                              // blob padding to 4
  return bytes;
}

inline size_t StampOffset(Payload payload) {
  return payload == Payload::kPlain ? 0 : kOscStampOffset;
}

inline int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The kernel's UDP RcvbufErrors counter of this namespace.
inline uint64_t RcvbufErrors() {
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
[[noreturn]] inline void RunSender(uint16_t port, int universes, bool even, double seconds,
                                   Payload payload) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const std::vector<uint8_t> datagram = SenderDatagram(payload);
  const size_t stamp_at = StampOffset(payload);
  bench_udp::LoopbackSendBatch batch(port, kSenderBatch, datagram.size());
  for (int k = 0; k < kSenderBatch; ++k)
    std::memcpy(batch.bytes.data() + static_cast<size_t>(k) * datagram.size(), datagram.data(),
                datagram.size());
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
        for (int k = 0; k < count; ++k)
          std::memcpy(batch.bytes.data() + static_cast<size_t>(k) * datagram.size() + stamp_at,
                      &now, 8);
        int done = 0;
        while (done < count) {
          const int sent =
              sendmmsg(fd, batch.headers.data() + done, static_cast<unsigned>(count - done), 0);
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
inline pid_t StartSender(uint16_t port, int universes, bool even, double seconds, Payload payload) {
  std::string sender_option = "--sender=" + std::to_string(port) + ":" + std::to_string(universes) +
                              ":" + (even ? "1" : "0") + ":" +
                              std::to_string(std::lround(seconds * 1000)) + ":" +
                              std::to_string(static_cast<int>(payload));
  char program[] = "/proc/self/exe";
  char* arguments[] = {program, sender_option.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0) return -1;
  return pid;
}

// Runs the sender against `port` while `receive` runs (it returns when `stop`
// is set), and gathers the figures.
template <typename Receive>
inline Result Measure(uint16_t port, int universes, bool even, double seconds, Tally& tally,
                      std::atomic<bool>& stop, Receive receive, Payload payload = Payload::kPlain) {
  const uint64_t drops_before = RcvbufErrors();
  const double cpu_before = CpuSeconds();
  const pid_t sender = StartSender(port, universes, even, seconds, payload);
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
  if (result.received > 0)
    result.cpu_per_datagram_us = cpu * 1e6 / static_cast<double>(result.received);
  result.kernel_drops = RcvbufErrors() - drops_before;
  std::vector<int64_t>& latency = tally.latency_ns;
  if (!latency.empty()) {
    std::sort(latency.begin(), latency.end());
    result.p50_ms = static_cast<double>(latency[latency.size() / 2]) / 1e6;
    result.p99_ms = static_cast<double>(latency[latency.size() * 99 / 100]) / 1e6;
  }
  return result;
}

inline int OpenReceiver(uint16_t* port) {
  const int fd = bench_udp::OpenLoopbackUdp(SOCK_NONBLOCK, port);
  SetDmxReceiveBuffer(fd);
  return fd;
}

// The baseline: one thread, poll, recvmmsg(64) until it comes back short;
// with a hold-off, a pause after a drain that found datagrams.
inline Result BareLoop(int universes, bool even, double seconds, int hold_off_us) {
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

inline void Print(const char* path, const Result& result, double bare_cpu) {
  const uint64_t lost = result.sent > result.received ? result.sent - result.received : 0;
  std::printf(
      "  %-26s %8.3f us %7.2fx  %9llu %9llu %7llu  %7.3f %7.3f ms\n", path,
      result.cpu_per_datagram_us, bare_cpu > 0 ? result.cpu_per_datagram_us / bare_cpu : 0.0,
      static_cast<unsigned long long>(result.received), static_cast<unsigned long long>(lost),
      static_cast<unsigned long long>(result.kernel_drops), result.p50_ms, result.p99_ms);
  if (result.client_cpu_us >= 0) {
    std::printf("    %-24s %8.3f us %7.2fx\n", "client (worker thread)", result.client_cpu_us,
                bare_cpu > 0 ? result.client_cpu_us / bare_cpu : 0.0);
    std::printf("    %-24s %8.3f us %7.2fx\n", "server (rest of process)", result.server_cpu_us,
                bare_cpu > 0 ? result.server_cpu_us / bare_cpu : 0.0);
  }
  std::fflush(stdout);
}

// When the arguments ask for the sender
// ("--sender=PORT:UNIVERSES:EVEN:MS:PAYLOAD"), runs it and never returns.
inline void HandleSenderOption(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    unsigned port = 0;
    int universes = 0;
    int even = 0;
    long ms = 0;
    int payload = 0;
    if (std::sscanf(argv[k], "--sender=%u:%d:%d:%ld:%d", &port, &universes, &even, &ms, &payload) ==
        5) {
      RunSender(static_cast<uint16_t>(port), universes, even != 0, static_cast<double>(ms) / 1000,
                payload == 1 ? Payload::kOscBlob : Payload::kPlain);
    }
  }
}

}  // namespace bench_udp_rx
