// Full sACN-sized datagrams (638 bytes) through CUDPPort on loopback, one at
// a time (each send waits for the previous datagram to be received), against
// a plain blocking sendto/recvfrom loop measured in the same run. The ratio is
// the cost of the port's machinery per datagram: the descriptor watcher's
// thread, the hand-over to the worker and the completion messages.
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
constexpr int kBatch = 1000;            // datagrams per benchmark iteration
using bench_udp::kLoopback;

void BM_BlockingSendRecv(benchmark::State& state) {
  uint16_t sender_port;
  uint16_t receiver_port;
  const int sender = bench_udp::OpenLoopbackUdp(0, &sender_port);
  const int receiver = bench_udp::OpenLoopbackUdp(0, &receiver_port);
  sockaddr_in to = bench_udp::LoopbackAddress(receiver_port);
  std::vector<uint8_t> out(kDatagramBytes, 0x5A);
  std::vector<uint8_t> in(2048);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      sendto(sender, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      benchmark::DoNotOptimize(recvfrom(receiver, in.data(), in.size(), 0, nullptr, nullptr));
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  close(sender);
  close(receiver);
}

// Sends the next datagram when the previous one has been received and the
// previous send has completed; all of it on the worker thread.
class PingPong : public LHandler {
 public:
  PingPong() {
    m_sender.Open(0, 0);
    m_receiver.Open(0, 0);
  }

  // One batch; returns when every datagram of it has been received.
  void RunBatch() {
    {
      LHostLock lock(m_worker);
      m_left = kBatch;
      m_sent_done = true;
      m_read_done = true;
      Next();
    }
    m_done.Wait();
  }

  LMessage Handle(const LMessage& in) override {
    if (in.Is(CUDPPort_Sent)) {
      m_sent_done = true;
    } else if (in.Is(CUDPPort_Read)) {
      m_read_done = true;
      if (--m_left == 0) m_done.Set();
    } else {
      return LHandler::Handle(in);
    }
    if (m_left > 0) Next();
    return LMessage::Empty();
  }

 private:
  void Next() {
    if (!m_sent_done || !m_read_done) return;
    m_sent_done = false;
    m_read_done = false;
    m_receiver.Receive(m_in);
    m_sender.SendTo(CNetAddr::IPv4(kLoopback, m_receiver.BoundPort()), m_out);
  }

  LRunLoopThread m_worker;
  CBsdUDPPort m_sender{this, &m_worker};
  CBsdUDPPort m_receiver{this, &m_worker};
  std::vector<uint8_t> m_out = std::vector<uint8_t>(kDatagramBytes, 0x5A);
  std::vector<uint8_t> m_in = std::vector<uint8_t>(2048);
  int m_left = 0;
  bool m_sent_done = true;
  bool m_read_done = true;
  LCondEvent m_done;
};

void BM_UdpPortSendReceive(benchmark::State& state) {
  PingPong ping_pong;
  for (auto _ : state) ping_pong.RunBatch();
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_BlockingSendRecv)->UseRealTime();
BENCHMARK(BM_UdpPortSendReceive)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_UdpPortSendReceive/real_time", "BM_BlockingSendRecv/real_time",
                                "638-byte datagram through CUDPPort vs blocking sendto/recvfrom"}});
}
