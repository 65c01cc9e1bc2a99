// Peer datagrams come from anyone who can reach the listening port: any
// bytes unscrambled and run-length decoded as the peer does must stay inside
// the datagram and the 514-byte frame buffer, and a frame that decodes must
// code and decode back to itself. The input, cut into datagrams at each
// 0xFF 0xFF pair, then goes through a connected peer's receive path and
// scheduler from two sources (the peer and a stranger), with time passing.
#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "remote/peernet/peer_codec.h"
#include "remote/peernet/peer_net.h"
#include "tests/support/manual_host.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

// A port that hands the peer one datagram at a time and drops what it sends.
class FeedPort final : public CUDPPort {
 public:
  FeedPort() : CUDPPort(nullptr) {}
  bool IsOpen() const override { return open; }
  uint16_t BoundPort() const override { return 51200; }
  uint32_t ReceivedLength() const override { return length; }
  bool CanSend() const override { return open; }
  bool CanReceive() const override { return open && buffer.empty(); }
  CNetAddr GetSource() const override { return source; }
  int SendError() const override { return 0; }
  int Open(uint16_t, uint32_t) override {
    open = true;
    return 0;
  }
  void Close() override { open = false; }
  void SendTo(const CNetAddr&, std::span<const uint8_t> datagram) override {
    Check(datagram.size() >= kPeerHeaderBytes && datagram.size() <= kPeerPacketBytes);
  }
  void Receive(std::span<uint8_t> into) override { buffer = into; }
  void Feed(std::span<const uint8_t> datagram, const CNetAddr& from) {
    if (buffer.empty()) return;
    length = static_cast<uint32_t>(std::min(datagram.size(), buffer.size()));
    std::copy_n(datagram.begin(), length, buffer.begin());
    source = from;
    buffer = {};
    LMessage(CUDPPort_Read, this, Parent()).Send();
  }

  bool open = false;
  std::span<uint8_t> buffer;
  uint32_t length = 0;
  CNetAddr source;
};

// Feeds the datagrams to a peer that is connected to 10.0.0.2:51200.
void FeedPeer(std::span<const uint8_t> input) {
  engine_test::ManualHost host;
  auto owned = std::make_unique<FeedPort>();
  FeedPort* port = owned.get();
  CPlomNetPeer peer(nullptr, &host, std::move(owned));
  peer.SetOwnPassword("pw");
  peer.Listen(51200);
  const CNetAddr remote = CNetAddr::IPv4(0x0A000002, 51200);
  peer.Connect(remote, "");
  const uint8_t frame[] = {0, 1, 2, 3};
  size_t start = 0;
  int turn = 0;
  for (size_t i = 0; i + 1 <= input.size(); ++i) {
    const bool cut = i + 1 == input.size() || (input[i] == 0xFF && input[i + 1] == 0xFF);
    if (!cut) continue;
    const size_t end = i + 1 == input.size() ? input.size() : i;
    port->Feed(input.subspan(start, end - start), (turn & 1) ? CNetAddr::IPv4(0x0A000003, 40000) : remote);
    peer.SendDmx(frame);
    host.Advance(static_cast<uint32_t>(1 + (turn % 7) * 700));
    start = i + 2;
    ++i;
    ++turn;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of its own size, so that any read past it is caught.
  std::vector<uint8_t> datagram(data, data + size);
  if (datagram.size() > kPeerPacketBytes) datagram.resize(kPeerPacketBytes);
  if (datagram.size() >= kPeerHeaderBytes) {
    std::vector<uint8_t> plain = datagram;
    PeerScrambler(PeerKeyOf("pw")).Unscramble(std::span(plain).subspan(1));
    std::vector<uint8_t> again = plain;
    PeerScrambler(PeerKeyOf("pw")).Scramble(std::span(again).subspan(1));
    Check(again == datagram);
  }
  std::array<uint8_t, kPeerMaxFrameBytes + 1> frame{};
  const std::span<const uint8_t> code =
      std::span<const uint8_t>(datagram).subspan(std::min(datagram.size(), kPeerHeaderBytes));
  const auto count = PeerRleDecode(code, frame);
  if (count) {
    Check(*count <= kPeerMaxFrameBytes);
    std::array<uint8_t, kPeerMaxCodeBytes> recoded{};
    const size_t length = PeerRleEncode(std::span(frame).subspan(1, *count), recoded);
    Check(length <= kPeerMaxCodeBytes);
    std::array<uint8_t, kPeerMaxFrameBytes + 1> back{};
    const auto back_count = PeerRleDecode(std::span(recoded).first(length), back);
    Check(back_count == count && back == frame);
  }
  FeedPeer(datagram);
  return 0;
}
