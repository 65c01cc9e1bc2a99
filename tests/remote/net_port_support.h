// Plain UDP sockets and a client recorder for the port tests: a receiver that stands for a node or
// a visualiser, and a sender that stands for another desk, both on the
// loopback addresses (127.0.0.1, 127.0.0.2, ...).
// The test's thread only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/net/net_dmx_merge.h"
#include "tests/support/socket_support.h"

namespace remote_test {

class PlainUdp {
 public:
  // Bound to `address` (host order) and `port` (0: a free one).
  explicit PlainUdp(uint32_t address = INADDR_LOOPBACK, uint16_t port = 0) {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(port);
    bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
  }
  ~PlainUdp() {
    if (m_fd >= 0) close(m_fd);
  }
  PlainUdp(const PlainUdp&) = delete;
  PlainUdp& operator=(const PlainUdp&) = delete;

  uint16_t Port() const { return m_port; }
  int Fd() const { return m_fd; }

  bool SendTo(uint32_t address, uint16_t port, std::span<const uint8_t> bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
  }

  // The next datagram, waiting while `pump` runs (the manual host's turns);
  // empty when none comes within the patience.
  std::vector<uint8_t> Next(const std::function<void()>& pump = {}) {
    std::vector<uint8_t> datagram;
    testutil::WaitUntil([&] {
      if (pump) pump();
      uint8_t buffer[2048];
      const ssize_t got = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got <= 0) return false;
      datagram.assign(buffer, buffer + got);
      return true;
    });
    return datagram;
  }
  // Whether a datagram waits now.
  bool HasDatagram() {
    pollfd watched{m_fd, POLLIN, 0};
    return poll(&watched, 1, 0) > 0;
  }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// What a hub client heard: the last merged data and how many senders made
// it (the callback runs in the host's turn, on the test's thread).
struct Heard {
  std::vector<uint8_t> merged;
  uint32_t senders = 0;
  int merged_events = 0;
  static void Call(void* self, const CNetDmxEvent& event) {
    auto* heard = static_cast<Heard*>(self);
    if (event.kind != CNetDmxEvent::kMergedData) return;
    heard->merged.assign(event.data, event.data + event.count);
    heard->senders = event.senders_merged;
    ++heard->merged_events;
  }
};

// A free UDP port on the loopback address, for a port under test.
inline uint16_t FreeUdpPort() {
  PlainUdp probe;
  return probe.Port();
}

}  // namespace remote_test
