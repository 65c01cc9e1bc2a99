// A frame of 4,096 universes (638-byte datagrams) sent through CUDPPort on
// the worker, each send started from the previous one's Sent, against a bare
// loop handing the same datagrams to sendmmsg 64 at a time, in the same run.
// The ratio (of process CPU time) is the port's cost per datagram: the copy into its send slots,
// the Sent message and the turn around it. The destination is a socket with
// the smallest receive buffer, so the receiving side costs both the same.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "bench/ratio.h"
#include "bench/udp_loopback.h"
#include "engine/net/udp_port.h"
#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"

namespace {

constexpr size_t kDatagramBytes = 638;  // a full sACN data packet
constexpr int kUniverses = 4096;        // datagrams per frame, one benchmark iteration
using bench_udp::kLoopback;

// The destination: the smallest receive buffer, so that it drops nearly
// everything and costs both senders the same.
int OpenSink(uint16_t* port) {
  const int fd = bench_udp::OpenLoopbackUdp(SOCK_NONBLOCK, port);
  const int smallest = 1;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
  return fd;
}

void BM_BareSendmmsg(benchmark::State& state) {
  uint16_t port;
  const int sink = OpenSink(&port);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  bench_udp::LoopbackSendBatch batch(port, 64, kDatagramBytes);
  for (auto _ : state) {
    for (int sent = 0; sent < kUniverses;) {
      const int got = sendmmsg(fd, batch.headers.data(), 64, 0);
      if (got <= 0) break;
      sent += got;
    }
  }
  state.SetItemsProcessed(state.iterations() * kUniverses);
  close(fd);
  close(sink);
}

// Sends one frame on the worker: each Sent starts the next send.
class FrameSender : public LHandler {
 public:
  explicit FrameSender(uint16_t port) : m_to(CNetAddr::IPv4(kLoopback, port)) { m_port.Open(0, 0); }
  void SendFrame() {
    {
      LHostLock lock(m_worker);
      m_left = kUniverses;
      Next();
    }
    m_done.Wait();
  }
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(CUDPPort_Sent)) return LHandler::Handle(in);
    if (m_left > 0) {
      Next();
    } else {
      m_done.Set();
    }
    return LMessage::Empty();
  }

 private:
  void Next() {
    --m_left;
    m_port.SendTo(m_to, m_datagram);
  }
  LRunLoopThread m_worker;
  CBsdUDPPort m_port{this, &m_worker};
  const CNetAddr m_to;
  std::vector<uint8_t> m_datagram = std::vector<uint8_t>(kDatagramBytes, 0x5A);
  int m_left = 0;
  LCondEvent m_done;
};

void BM_UdpPortSendFrame(benchmark::State& state) {
  uint16_t port;
  const int sink = OpenSink(&port);
  FrameSender sender(port);
  for (auto _ : state) sender.SendFrame();
  state.SetItemsProcessed(state.iterations() * kUniverses);
  close(sink);
}

// CPU of the whole process: the port's work happens on the worker.
BENCHMARK(BM_BareSendmmsg)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_UdpPortSendFrame)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_UdpPortSendFrame/process_time/real_time", "BM_BareSendmmsg/process_time/real_time",
        "CPU for 4,096 datagrams a frame through CUDPPort vs bare sendmmsg(64)"}},
      true);
}
