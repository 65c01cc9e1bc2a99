// sACN receive beside olad's, one half of scripts/bench-olad.sh, which runs
// this program in two network namespaces joined by a veth pair and olad as
// its own user; by itself it measures nothing. Its modes:
//   --send=UNIVERSES:EVEN:MS   full sACN data packets (638 bytes) for universes
//       1..U to their multicast groups at 44 frames a second for MS
//       milliseconds, bursty or evenly paced in 16 slices; prints "sent N".
//   --sendart=UNIVERSES:EVEN:MS:ADDRESS   as --send, ArtDmx of 512 slots
//       (530 bytes) for Port-Addresses 1..U to ADDRESS, UDP 6454.
//   --receive=PATH:UNIVERSES:MS   receives what comes in MS milliseconds on
//       UDP 5568 of the default interface, PATH "ours" (the sACN port:
//       validation and the merge hub, a client bound to each universe, as a
//       receiving module binds it: merged data only), "bare" (one thread,
//       poll + recvmmsg(64) on a socket that joined the same groups) or
//       "paced" (bare, pausing 1 ms after a drain that found datagrams, as
//       the engine's sockets do); prints "ready", then
//       "received N cpu_us_per_packet X rcvbuf_errors D".
//       PATH "artours", "artbare" and "artpaced" receive ArtDmx on UDP 6454
//       the same ways ("artours": the Art-Net port through the multiplexer).
//   --receive=forward:UNIVERSES:MS   as "ours", and each received universe u
//       goes out again through the Art-Net port (the multiplexer) as
//       Port-Address u (as olad's output port u - 1 sends it), broadcast to
//       2.255.255.255:6454; both ports on one worker, as in the program.
//   --sendcapture=UNIVERSES:MS[:FPS]   as --send (bursty; 44 frames a
//       second unless FPS says otherwise), slots 1 and 2 of every
//       universe carrying the frame's number (big-endian, from 1), while a
//       packet socket captures the ArtDmx that arrive in this namespace;
//       prints "sent N forwarded F p50_us X p99_us Y": the frames of
//       Port-Addresses 1..U seen, and the time from a frame's send to
//       the first ArtDmx carrying it.
// CPU is this process's (getrusage, every thread), drops the kernel's UDP
// RcvbufErrors of the namespace.
#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/udp_rx_measure.h"
#include "engine/net/udp_batch.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/artnet/art_dmx.h"
#include "remote/artnet/artnet_port.h"
#include "remote/sacn/sacn_packet.h"
#include "remote/sacn/sacn_port.h"

namespace {

using bench_udp_rx::CpuSeconds;
using bench_udp_rx::NowNs;
using bench_udp_rx::RcvbufErrors;

constexpr int kFramesPerSecond = 44;
constexpr int kBatch = 64;

// One header per datagram, the datagram `k` going to `*to(k)`.
template <typename Packets, typename To>
std::vector<mmsghdr> HeadersFor(Packets& packets, std::vector<iovec>& data, To to) {
  data.resize(packets.size());
  std::vector<mmsghdr> headers(packets.size());
  for (size_t k = 0; k < headers.size(); ++k) {
    data[k] = {packets[k].data(), packets[k].size()};
    headers[k] = mmsghdr{};
    headers[k].msg_hdr.msg_name = to(k);
    headers[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    headers[k].msg_hdr.msg_iov = &data[k];
    headers[k].msg_hdr.msg_iovlen = 1;
  }
  return headers;
}

// Sends every datagram of `headers` once a frame, FPS frames a second for MS
// milliseconds, all at once or evenly paced in 16 slices; `prepare(frame)`
// runs before a frame, `leaving(frame)` just before its first datagram goes.
// Answers the datagrams sent.
template <typename Prepare, typename Leaving>
uint64_t SendPaced(int fd, std::vector<mmsghdr>& headers, bool even, long ms, int fps, Prepare prepare,
                   Leaving leaving) {
  const int universes = static_cast<int>(headers.size());
  const int frames = static_cast<int>(ms * fps / 1000);
  const int slices = even ? 16 : 1;
  const int64_t frame_ns = 1000000000 / fps;
  const int64_t start = NowNs() + 20000000;
  uint64_t sent = 0;
  for (int frame = 0; frame < frames; ++frame) {
    prepare(frame);
    int next = 0;
    for (int slice = 0; slice < slices; ++slice) {
      const int64_t due = start + frame * frame_ns + slice * frame_ns / slices;
      timespec at{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
      const int end = universes * (slice + 1) / slices;
      if (slice == 0) leaving(frame);
      while (next < end) {
        const int count = std::min(end - next, kBatch);
        const int done = sendmmsg(fd, headers.data() + next, static_cast<unsigned>(count), 0);
        if (done <= 0) break;
        next += done;
        sent += static_cast<uint64_t>(done);
      }
      next = end;
    }
  }
  return sent;
}

// Sends; with `stamps`, every frame numbers itself in slots 1 and 2 and
// its send time goes to (*stamps)[frame].
uint64_t SendFrames(int universes, bool even, long ms, int fps, std::vector<int64_t>* stamps) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const unsigned char ttl = 1;
  const unsigned char loop = 0;  // nothing for a receiver of our own namespace
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
  std::vector<std::array<uint8_t, kE131MaxDatagramBytes>> packets(static_cast<size_t>(universes));
  std::vector<sockaddr_in> groups(static_cast<size_t>(universes));
  const std::vector<uint8_t> slots(512, 0x5A);
  const SacnCid cid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int u = 0; u < universes; ++u) {
    const auto universe = static_cast<uint16_t>(u + 1);
    BuildE131Data(packets[static_cast<size_t>(u)], cid, 100, 0, universe, slots);
    sockaddr_in& to = groups[static_cast<size_t>(u)];
    to.sin_family = AF_INET;
    to.sin_port = htons(kSacnUdpPort);
    to.sin_addr.s_addr = htonl(SacnGroupAddress(universe));
  }
  std::vector<iovec> data;
  std::vector<mmsghdr> headers = HeadersFor(packets, data, [&](size_t k) { return &groups[k]; });
  if (stamps != nullptr) stamps->assign(static_cast<size_t>(ms * fps / 1000), 0);
  uint8_t sequence = 0;
  const uint64_t sent = SendPaced(
      fd, headers, even, ms, fps,
      [&](int frame) {
        ++sequence;
        for (auto& packet : packets) {
          packet[kE131FramingOffset + 73] = sequence;
          if (stamps != nullptr) {
            packet[kE131HeaderBytes + 1] = static_cast<uint8_t>((frame + 1) >> 8);
            packet[kE131HeaderBytes + 2] = static_cast<uint8_t>(frame + 1);
          }
        }
      },
      [&](int frame) {
        if (stamps != nullptr) (*stamps)[static_cast<size_t>(frame)] = NowNs();
      });
  close(fd);
  return sent;
}

int Send(int universes, bool even, long ms) {
  std::printf("sent %llu\n", static_cast<unsigned long long>(SendFrames(universes, even, ms, kFramesPerSecond, nullptr)));
  return 0;
}

// ArtDmx for Port-Addresses 1..U to `address`, paced as SendFrames paces.
int SendArtNet(int universes, bool even, long ms, uint32_t address) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::vector<ArtDmxDatagram> packets(static_cast<size_t>(universes));
  const std::vector<uint8_t> slots(512, 0x5A);
  for (int u = 0; u < universes; ++u)
    BuildArtDmx(packets[static_cast<size_t>(u)], static_cast<uint16_t>(u + 1), slots);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kArtNetUdpPort);
  to.sin_addr.s_addr = htonl(address);
  std::vector<iovec> data;
  std::vector<mmsghdr> headers = HeadersFor(packets, data, [&](size_t) { return &to; });
  const uint64_t sent = SendPaced(
      fd, headers, even, ms, kFramesPerSecond,
      [&](int frame) {
        for (auto& packet : packets) packet[12] = static_cast<uint8_t>(frame % 255 + 1);  // sequence
      },
      [](int) {});
  close(fd);
  std::printf("sent %llu\n", static_cast<unsigned long long>(sent));
  return 0;
}

// The ArtDmx arriving in this namespace, through a packet socket (ours and
// olad both hold UDP 6454 in their namespaces): the first arrival of each
// frame number per Port-Address 1..`universes`.
int SendCapture(int universes, long ms, int fps) {
  const int fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
  if (fd < 0) {
    std::perror("packet socket");
    return 1;
  }
  struct Arrival {
    uint16_t universe;
    uint16_t frame;
    int64_t at;
  };
  std::vector<Arrival> arrivals;
  arrivals.reserve(100000);
  std::atomic<bool> stop{false};
  std::thread capture([&] {
    uint8_t buffer[2048];
    while (!stop.load(std::memory_order_relaxed)) {
      pollfd watched{fd, POLLIN, 0};
      if (poll(&watched, 1, 20) <= 0) continue;
      sockaddr_ll from{};
      socklen_t from_size = sizeof from;
      const ssize_t got = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &from_size);
      const int64_t at = NowNs();
      if (got < static_cast<ssize_t>(sizeof(iphdr)) || from.sll_pkttype == PACKET_OUTGOING) continue;
      const auto* ip = reinterpret_cast<const iphdr*>(buffer);
      const size_t ip_bytes = ip->ihl * 4u;
      if (ip->protocol != IPPROTO_UDP || static_cast<size_t>(got) < ip_bytes + sizeof(udphdr)) continue;
      const auto* udp = reinterpret_cast<const udphdr*>(buffer + ip_bytes);
      if (ntohs(udp->dest) != kArtNetUdpPort) continue;
      const auto payload = std::span<const uint8_t>(buffer, static_cast<size_t>(got)).subspan(ip_bytes + sizeof(udphdr));
      const auto dmx = ParseArtDmx(payload);
      if (!dmx || dmx->universe < 1 || dmx->universe > universes || dmx->slot_bytes.size() < 2) continue;
      arrivals.push_back({dmx->universe, static_cast<uint16_t>(dmx->slot_bytes[0] << 8 | dmx->slot_bytes[1]), at});
    }
  });
  std::vector<int64_t> stamps;
  const uint64_t sent = SendFrames(universes, false, ms, fps, &stamps);
  usleep(500000);
  stop = true;
  capture.join();
  close(fd);
  std::vector<bool> seen(static_cast<size_t>(universes) * stamps.size(), false);
  std::vector<double> latencies;
  for (const Arrival& arrival : arrivals) {
    if (arrival.frame == 0 || arrival.frame > stamps.size()) continue;
    const size_t key = (arrival.universe - 1u) * stamps.size() + (arrival.frame - 1u);
    if (seen[key]) continue;
    seen[key] = true;
    latencies.push_back(static_cast<double>(arrival.at - stamps[arrival.frame - 1u]) / 1000.0);
  }
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double share) {
    return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<size_t>(share * static_cast<double>(latencies.size())))];
  };
  std::printf("sent %llu forwarded %zu p50_us %.1f p99_us %.1f\n", static_cast<unsigned long long>(sent),
              latencies.size(), at(0.50), at(0.99));
  return 0;
}

// The sACN port with a count of the datagrams it was handed.
class CountingSacnPort final : public CSacnPort {
 public:
  using CSacnPort::CSacnPort;
  std::atomic<uint64_t> datagrams{0};

 protected:
  void ParseDatagram(uint32_t source, std::span<const uint8_t> datagram) override {
    datagrams.fetch_add(1, std::memory_order_relaxed);
    CSacnPort::ParseDatagram(source, datagram);
  }
};

// Counts the merged data that reaches the clients of a port.
void CountMerged(void* context, const CNetDmxEvent& event) {
  if (event.kind == CNetDmxEvent::kMergedData)
    static_cast<std::atomic<uint64_t>*>(context)->fetch_add(1, std::memory_order_relaxed);
}

void Report(uint64_t received, double cpu, uint64_t drops) {
  std::printf("received %llu cpu_us_per_packet %.3f rcvbuf_errors %llu\n",
              static_cast<unsigned long long>(received),
              received > 0 ? cpu * 1e6 / static_cast<double>(received) : 0.0,
              static_cast<unsigned long long>(drops));
}

void Ready() {
  std::printf("ready\n");
  std::fflush(stdout);
}

// Where a received universe goes out again: the Art-Net port's client.
struct SForward {
  CArtNetPort* artnet = nullptr;
  CNetDmxClient* client = nullptr;
};

void Forward(void* context, const CNetDmxEvent& event) {
  if (event.kind != CNetDmxEvent::kMergedData) return;
  const auto* forward = static_cast<const SForward*>(context);
  forward->artnet->SetClientData(forward->client, CNetAddr::IPv4(0x02FFFFFF, kArtNetUdpPort),
                                 {event.data, event.count});
}

int ReceiveOurs(int universes, long ms, bool forward) {
  // The program's one worker runs every port.
  LRunLoopThread worker;
  CArtNetPort artnet(nullptr, &worker);
  CountingSacnPort port(nullptr, &worker);
  std::vector<CNetDmxClient*> clients;
  std::vector<CNetDmxClient*> artnet_clients;
  std::vector<SForward> forwards(static_cast<size_t>(universes));
  for (int u = 1; u <= universes; ++u) {
    SForward* to = nullptr;
    if (forward) {
      to = &forwards[static_cast<size_t>(u - 1)];
      to->artnet = &artnet;
      to->client = artnet.AddClient(nullptr, nullptr);
      artnet.BindClient(to->client, static_cast<uint32_t>(u));
      artnet_clients.push_back(to->client);
    }
    CNetDmxClient* client = port.AddClient(to, forward ? Forward : nullptr);
    port.SetClientHearsDatagrams(client, false);  // a receiving module takes merged data only
    port.BindClient(client, static_cast<uint32_t>(u));
    clients.push_back(client);
  }
  if (forward) {
    artnet.SetTransport(CNetDmxMerge::Mode::kProtocol);
    if (artnet.Transport() == nullptr) {
      std::fprintf(stderr, "the Art-Net port did not open\n");
      return 1;
    }
  }
  port.SetTransport(CNetDmxMerge::Mode::kProtocol);
  if (port.Transport() == nullptr) {
    std::fprintf(stderr, "the sACN port did not open\n");
    return 1;
  }
  // What the process spends while nothing comes (timers, the multiplexer)
  // is subtracted, as olad's is.
  usleep(500000);  // the transports' start is not idle
  const double idle_before = CpuSeconds();
  usleep(1000000);
  const double idle_per_second = CpuSeconds() - idle_before;
  const uint64_t drops_before = RcvbufErrors();
  const double cpu_before = CpuSeconds();
  Ready();
  usleep(static_cast<useconds_t>(ms * 1000));
  const double cpu = std::max(0.0, CpuSeconds() - cpu_before - idle_per_second * static_cast<double>(ms) / 1000.0);
  Report(port.datagrams.load(), cpu, RcvbufErrors() - drops_before);
  for (CNetDmxClient* client : clients) port.RemoveClient(client);
  port.SetTransport(CNetDmxMerge::Mode::kNone);
  for (CNetDmxClient* client : artnet_clients) artnet.RemoveClient(client);
  artnet.SetTransport(CNetDmxMerge::Mode::kNone);
  return 0;
}

// ArtDmx into the Art-Net port (its multiplexer serving in this process),
// a client bound to each Port-Address, merged data only.
int ReceiveArtNetOurs(int universes, long ms) {
  LRunLoopThread worker;
  CArtNetPort port(nullptr, &worker);
  std::atomic<uint64_t> merged{0};
  std::vector<CNetDmxClient*> clients;
  for (int u = 1; u <= universes; ++u) {
    CNetDmxClient* client = port.AddClient(&merged, CountMerged);
    port.SetClientHearsDatagrams(client, false);
    port.BindClient(client, static_cast<uint32_t>(u));
    clients.push_back(client);
  }
  port.SetTransport(CNetDmxMerge::Mode::kProtocol);
  if (port.Transport() == nullptr) {
    std::fprintf(stderr, "the Art-Net port did not open\n");
    return 1;
  }
  usleep(500000);
  const double idle_before = CpuSeconds();
  usleep(1000000);
  const double idle_per_second = CpuSeconds() - idle_before;
  const uint64_t drops_before = RcvbufErrors();
  const double cpu_before = CpuSeconds();
  const uint64_t merged_before = merged.load();
  Ready();
  usleep(static_cast<useconds_t>(ms * 1000));
  const double cpu = std::max(0.0, CpuSeconds() - cpu_before - idle_per_second * static_cast<double>(ms) / 1000.0);
  Report(merged.load() - merged_before, cpu, RcvbufErrors() - drops_before);
  for (CNetDmxClient* client : clients) port.RemoveClient(client);
  port.SetTransport(CNetDmxMerge::Mode::kNone);
  return 0;
}

// With `hold_off`, a 1 ms pause after a drain that found datagrams.
int ReceiveBare(int universes, long ms, bool hold_off, bool artnet) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(artnet ? kArtNetUdpPort : kSacnUdpPort);
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    std::perror("bind");
    return 1;
  }
  SetDmxReceiveBuffer(fd);
  for (int u = 1; u <= universes && !artnet; ++u) {
    ip_mreqn join{};
    join.imr_multiaddr.s_addr = htonl(SacnGroupAddress(static_cast<uint16_t>(u)));
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
      std::perror("join");
      return 1;
    }
  }
  static uint8_t slots[kBatch][2048];
  mmsghdr headers[kBatch];
  iovec data[kBatch];
  for (int k = 0; k < kBatch; ++k) {
    data[k] = {slots[k], sizeof slots[k]};
    headers[k] = mmsghdr{};
    headers[k].msg_hdr.msg_iov = &data[k];
    headers[k].msg_hdr.msg_iovlen = 1;
  }
  const uint64_t drops_before = RcvbufErrors();
  const double cpu_before = CpuSeconds();
  Ready();
  const int64_t end = NowNs() + int64_t{ms} * 1000000;
  uint64_t received = 0;
  while (NowNs() < end) {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 50) <= 0) continue;
    int found = 0;
    while (true) {
      const int got = recvmmsg(fd, headers, kBatch, MSG_DONTWAIT, nullptr);
      if (got <= 0) break;
      received += static_cast<uint64_t>(got);
      found += got;
      if (got < kBatch) break;
    }
    if (hold_off && found > 0) usleep(1000);
  }
  Report(received, CpuSeconds() - cpu_before, RcvbufErrors() - drops_before);
  close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    int universes = 0;
    int even = 0;
    long ms = 0;
    char path[9] = {};
    if (std::sscanf(argv[k], "--send=%d:%d:%ld", &universes, &even, &ms) == 3)
      return Send(universes, even != 0, ms);
    char address[16] = {};
    in_addr parsed{};
    if (std::sscanf(argv[k], "--sendart=%d:%d:%ld:%15[0-9.]", &universes, &even, &ms, address) == 4 &&
        inet_pton(AF_INET, address, &parsed) == 1)
      return SendArtNet(universes, even != 0, ms, ntohl(parsed.s_addr));
    int fps = kFramesPerSecond;
    if (std::sscanf(argv[k], "--sendcapture=%d:%ld:%d", &universes, &ms, &fps) >= 2 && fps > 0)
      return SendCapture(universes, ms, fps);
    if (std::sscanf(argv[k], "--receive=%8[a-z]:%d:%ld", path, &universes, &ms) == 3) {
      if (std::strcmp(path, "ours") == 0) return ReceiveOurs(universes, ms, false);
      if (std::strcmp(path, "forward") == 0) return ReceiveOurs(universes, ms, true);
      if (std::strcmp(path, "bare") == 0) return ReceiveBare(universes, ms, false, false);
      if (std::strcmp(path, "paced") == 0) return ReceiveBare(universes, ms, true, false);
      if (std::strcmp(path, "artours") == 0) return ReceiveArtNetOurs(universes, ms);
      if (std::strcmp(path, "artbare") == 0) return ReceiveBare(universes, ms, false, true);
      if (std::strcmp(path, "artpaced") == 0) return ReceiveBare(universes, ms, true, true);
    }
  }
  std::fprintf(stderr,
               "usage: bench_olad --send=U:EVEN:MS | --sendart=U:EVEN:MS:ADDRESS | --sendcapture=U:MS[:FPS] |\n"
               "  --receive=ours|bare|paced|forward|artours|artbare|artpaced:U:MS\n");
  return 2;
}
