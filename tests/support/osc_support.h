// OSC test helpers: a UDP port that sends only when the test says it is
// ready and keeps every datagram it was handed, an OSC sender over one, and
// a free port for a peer.
// The test's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/net/udp_port.h"
#include "remote/osc/osc_sender.h"

namespace osc_test {

// A port that sends only when the test says it is ready; it keeps what it
// was handed.
class FakePort final : public CUDPPort {
 public:
  explicit FakePort(LHandler* parent) : CUDPPort(parent) {}
  bool IsOpen() const override { return open; }
  uint16_t BoundPort() const override { return open ? 4000 : 0; }
  uint32_t ReceivedLength() const override { return 0; }
  bool CanSend() const override { return open && ready && !pending; }
  bool CanReceive() const override { return open && !receiving; }
  CNetAddr GetSource() const override { return {}; }
  int SendError() const override { return 0; }
  int Open(uint16_t, uint32_t) override {
    if (open_result == 0) open = true;
    return open ? 0 : open_result;
  }
  void Close() override { open = false; }
  void SendTo(const CNetAddr& destination, std::span<const uint8_t> datagram) override {
    pending = true;
    sent.emplace_back(datagram.begin(), datagram.end());
    last_destination = destination;
  }
  void Receive(std::span<uint8_t>) override { receiving = true; }
  // The datagram in flight left.
  void Complete() {
    pending = false;
    LMessage(CUDPPort_Sent, this, Parent()).Send();
  }

  bool open = false;
  int open_result = 0;  // what Open answers while closed
  bool ready = true;
  bool pending = false;
  bool receiving = false;
  std::vector<std::vector<uint8_t>> sent;
  CNetAddr last_destination;
};

// A UDP port number that is free on this machine now (for a peer to listen on).
inline uint16_t FreePort() {
  CUdpRecvSock probe(nullptr, nullptr);
  if (probe.Open(0, CNetAddr::Family::kIPv4, CUdpRecvSock::kNoScope, CUdpRecvSock::PortSharing::kExclusive) != 0) {
    return 0;
  }
  return probe.BoundPort();
}

// An OSC sender whose port is a FakePort.
struct FakeSender {
  explicit FakeSender(LAsyncHost& host) {
    auto fake = std::make_unique<FakePort>(nullptr);
    port = fake.get();
    sender = std::make_unique<COSCSender_UDP>(nullptr, &host, std::move(fake));
    port->SetParent(sender.get());
  }
  FakePort* port = nullptr;  // owned by the sender
  std::unique_ptr<COSCSender_UDP> sender;
};

}  // namespace osc_test
