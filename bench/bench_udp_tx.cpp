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
#include "engine/net/udp_port.h"
#include "foundation/threads/cond_event.h"
#include "foundation/threads/run_loop_thread.h"

namespace {

constexpr size_t kDatagramBytes = 638;  // a full sACN data packet
constexpr int kUniverses = 4096;        // datagrams per frame, one benchmark iteration
constexpr uint32_t kLoopback = 0x7F000001;

int OpenSink(uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int smallest = 1;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(kLoopback);
  bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
  socklen_t length = sizeof any;
  getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length);
  *port = ntohs(any.sin_port);
  return fd;
}

void BM_BareSendmmsg(benchmark::State& state) {
  uint16_t port;
  const int sink = OpenSink(&port);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(kLoopback);
  std::vector<uint8_t> bytes(64 * kDatagramBytes, 0x5A);
  mmsghdr headers[64];
  iovec data[64];
  for (int k = 0; k < 64; ++k) {
    data[k] = {bytes.data() + k * kDatagramBytes, kDatagramBytes};
    headers[k] = mmsghdr{};
    headers[k].msg_hdr.msg_name = &to;
    headers[k].msg_hdr.msg_namelen = sizeof to;
    headers[k].msg_hdr.msg_iov = &data[k];
    headers[k].msg_hdr.msg_iovlen = 1;
  }
  for (auto _ : state) {
    for (int sent = 0; sent < kUniverses;) {
      const int got = sendmmsg(fd, headers, 64, 0);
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
