// Loopback UDP pieces shared by the UDP benchmarks: a socket bound to an
// ephemeral port on 127.0.0.1, the address of such a port, and a batch of
// identical datagrams to one port laid out for sendmmsg.
// Any thread; each object belongs to the thread that uses it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench_udp {

inline constexpr uint32_t kLoopback = 0x7F000001;

inline sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(kLoopback);
  return address;
}

// A UDP socket (`extra_type` is or-ed into SOCK_DGRAM | SOCK_CLOEXEC, e.g.
// SOCK_NONBLOCK) bound to a port the system picks on 127.0.0.1; the port is
// stored in `port`.
inline int OpenLoopbackUdp(int extra_type, uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | extra_type, 0);
  sockaddr_in any = LoopbackAddress(0);
  bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
  socklen_t length = sizeof any;
  getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length);
  *port = ntohs(any.sin_port);
  return fd;
}

// `count` datagrams of `bytes_each` bytes (0x5A) to one loopback port, ready
// for sendmmsg(fd, headers.data(), n, 0). The headers point into the batch,
// so it is neither copied nor moved.
struct LoopbackSendBatch {
  LoopbackSendBatch(uint16_t port, size_t count, size_t bytes_each)
      : to(LoopbackAddress(port)), bytes(count * bytes_each, 0x5A), headers(count), data(count) {
    for (size_t k = 0; k < count; ++k) {
      data[k] = {bytes.data() + k * bytes_each, bytes_each};
      headers[k] = mmsghdr{};
      headers[k].msg_hdr.msg_name = &to;
      headers[k].msg_hdr.msg_namelen = sizeof to;
      headers[k].msg_hdr.msg_iov = &data[k];
      headers[k].msg_hdr.msg_iovlen = 1;
    }
  }
  LoopbackSendBatch(const LoopbackSendBatch&) = delete;
  LoopbackSendBatch& operator=(const LoopbackSendBatch&) = delete;

  sockaddr_in to;
  std::vector<uint8_t> bytes;
  std::vector<mmsghdr> headers;
  std::vector<iovec> data;
};

}  // namespace bench_udp
