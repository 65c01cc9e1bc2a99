// Peers on a fake network, for the peer tests: each peer's port is a fake
// bound to an IPv4 address of its own; a datagram goes to the port bound to
// its destination (a 127.x.x.x destination loops back to the sender's own
// address space: the port with that port number, the source 127.0.0.1). A
// send completes, and datagrams arrive, when the test pumps the network.
// The manual host keeps the time; the test window answers every request.
// The test's thread (or quorvane-shot's main thread) only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "engine/net/udp_port.h"
#include "remote/peernet/peer_codec.h"
#include "remote/peernet/peer_net.h"
#include "tests/support/manual_host.h"
#include "foundation/runtime/timer.h"

namespace peer_test {

class FakeNet;

class NetPort final : public CUDPPort {
 public:
  NetPort(FakeNet* net, uint32_t address) : CUDPPort(nullptr), m_net(net), m_address(address) {}
  ~NetPort() override;

  bool IsOpen() const override { return m_open; }
  uint16_t BoundPort() const override { return m_open ? m_port : 0; }
  uint32_t ReceivedLength() const override { return static_cast<uint32_t>(m_received); }
  bool CanSend() const override { return m_open && !m_sending; }
  bool CanReceive() const override { return m_open && m_buffer.empty(); }
  CNetAddr GetSource() const override { return m_source; }
  int SendError() const override { return 0; }
  int Open(uint16_t port, uint32_t) override;
  void Close() override {
    m_open = false;
    m_buffer = {};
  }
  void SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) override;
  void Receive(std::span<uint8_t> buffer) override { m_buffer = buffer; }

  CNetAddr Address() const { return CNetAddr::IPv4(m_address, m_port); }

 private:
  friend class FakeNet;
  FakeNet* const m_net;
  const uint32_t m_address;
  uint16_t m_port = 0;
  bool m_open = false;
  bool m_sending = false;
  std::span<uint8_t> m_buffer;
  size_t m_received = 0;
  CNetAddr m_source;
};

struct Datagram {
  CNetAddr from;
  CNetAddr to;
  std::vector<uint8_t> bytes;
  uint32_t tick = 0;
};

class FakeNet {
 public:
  explicit FakeNet(engine_test::ManualHost& host) : m_host(host) {}

  void Attach(NetPort* port) { m_ports.push_back(port); }
  void Detach(NetPort* port) {
    std::erase(m_ports, port);
    std::erase(m_completing, port);
  }
  bool PortTaken(uint32_t address, uint16_t port) const {
    return std::any_of(m_ports.begin(), m_ports.end(), [&](const NetPort* p) {
      return p->m_open && p->m_address == address && p->m_port == port;
    });
  }

  void Sent(NetPort* port, const CNetAddr& to, std::span<const uint8_t> bytes) {
    Datagram d{port->Address(), to, {bytes.begin(), bytes.end()}, m_host.Now()};
    if ((to.IPv4Address() >> 24) == 127) d.from = CNetAddr::IPv4(0x7F000001, port->m_port);
    wire.push_back(d);
    m_queue.push_back(std::move(d));
    m_completing.push_back(port);
  }
  // Sends every raw datagram as if from `from` (a tester's own socket).
  void Inject(const CNetAddr& from, const CNetAddr& to, std::vector<uint8_t> bytes) {
    m_queue.push_back({from, to, std::move(bytes), m_host.Now()});
  }

  // Completes the sends in flight and delivers what waits, until quiet.
  void Pump() {
    for (int round = 0; round < 64 && (!m_queue.empty() || !m_completing.empty()); ++round) {
      std::vector<NetPort*> completing;
      completing.swap(m_completing);
      for (NetPort* port : completing) {
        port->m_sending = false;
        LMessage(CUDPPort_Sent, port, port->Parent()).Send();
      }
      std::deque<Datagram> queue;
      queue.swap(m_queue);
      for (Datagram& d : queue) Deliver(d);
    }
  }

  std::vector<Datagram> wire;  // everything sent, in order
  bool drop_all = false;       // the network is down

 private:
  void Deliver(const Datagram& d) {
    if (drop_all) return;
    const bool loop = (d.to.IPv4Address() >> 24) == 127;
    for (NetPort* port : m_ports) {
      if (!port->m_open || port->m_port != d.to.port) continue;
      if (!loop && port->m_address != d.to.IPv4Address()) continue;
      if (port->m_buffer.empty()) return;  // not reading: dropped
      const size_t n = std::min(d.bytes.size(), port->m_buffer.size());
      std::copy_n(d.bytes.begin(), n, port->m_buffer.begin());
      port->m_received = n;
      port->m_source = d.from;
      port->m_buffer = {};
      LMessage(CUDPPort_Read, port, port->Parent()).Send();
      return;
    }
  }

  engine_test::ManualHost& m_host;
  std::vector<NetPort*> m_ports;
  std::vector<NetPort*> m_completing;
  std::deque<Datagram> m_queue;
};

inline NetPort::~NetPort() { m_net->Detach(this); }

inline int NetPort::Open(uint16_t port, uint32_t) {
  if (m_open) return 0;
  if (m_net->PortTaken(m_address, port)) return 2;
  m_port = port;
  m_open = true;
  return 0;
}

inline void NetPort::SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) {
  m_sending = true;
  m_net->Sent(this, destination, datagram);
}

// The window's part: answers every request, and keeps what reached it.
class Window : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (!in.Is(CPlomNetPeer_Conn) && !in.Is(CPlomNetPeer_Stat) && !in.Is(CPlomNetPeer_Recv)) {
      return LHandler::Handle(in);
    }
    auto* peer = static_cast<CPlomNetPeer*>(in.Origin());
    if (in.Is(CPlomNetPeer_Conn)) {
      ++requests;
      if (accept) peer->Accept();
      return {};
    }
    if (in.Is(CPlomNetPeer_Stat)) {
      states.push_back(peer->GetState());
      return {};
    }
    if (in.Is(CPlomNetPeer_Recv)) {
      const auto frame = peer->ReceivedFrame();
      frames.emplace_back(frame.begin(), frame.end());
    }
    return {};
  }
  bool accept = true;
  int requests = 0;
  std::vector<CPlomNetPeer::State> states;
  std::vector<std::vector<uint8_t>> frames;
};

// A peer on the fake network at `address`, listening on `port`.
struct Node {
  Node(FakeNet& net, engine_test::ManualHost& host, uint32_t address, uint16_t port = 51200) {
    auto fake = std::make_unique<NetPort>(&net, address);
    this->port = fake.get();
    net.Attach(fake.get());
    peer = std::make_unique<CPlomNetPeer>(&window, &host, std::move(fake));
    peer->SetOwnAddressTest([](uint32_t a) { return (a >> 24) == 127; });
    peer->Listen(port);
    address_ = CNetAddr::IPv4(address, port);
  }
  CNetAddr Address() const { return address_; }
  CPlomNetPeer::State State() const { return peer->GetState(); }

  Window window;
  NetPort* port = nullptr;  // owned by the peer
  std::unique_ptr<CPlomNetPeer> peer;
  CNetAddr address_;
};

// Fires every main-thread timer that is due now.
inline void RunMainTimers() {
  const LTimerRun run = LTimerRun::Begin();
  for (LMessage due = LTimer::NextDue(run, nullptr, nullptr, true); !due.IsEmpty();
       due = LTimer::NextDue(run, nullptr, nullptr, true)) {
    due.Send();
  }
}

// Runs the network, the worker and the main thread for `ms` milliseconds.
inline void Run(engine_test::ManualHost& host, FakeNet& net, uint32_t ms = 1) {
  for (uint32_t i = 0; i < ms; ++i) {
    net.Pump();
    host.Advance(1);
    net.Pump();
    for (int round = 0; round < 2; ++round) {
      host.DeliverEvents();
      RunMainTimers();
      net.Pump();
    }
  }
}

inline constexpr uint32_t kAddrA = 0x0A000001;  // 10.0.0.1
inline constexpr uint32_t kAddrB = 0x0A000002;
inline constexpr uint32_t kAddrC = 0x0A000003;

}  // namespace peer_test
