// A connected peer in steady state allocates nothing per frame: sending
// changed and unchanged frames, receiving coded and unchanged ones, and the
// keep-alive. This program replaces the global operator new to count.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "remote/peernet/peer_codec.h"
#include "remote/peernet/peer_net.h"
#include "tests/support/alloc_counting.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace peer_net_alloc_test {

namespace {

// Keeps the last datagram sent in a fixed buffer; hands in datagrams.
class FixedPort final : public CUDPPort {
 public:
  FixedPort() : CUDPPort(nullptr) {}
  bool IsOpen() const override { return true; }
  uint16_t BoundPort() const override { return 51200; }
  uint32_t ReceivedLength() const override { return length; }
  // One datagram is in flight at a time: SendTo closes this gate and Complete opens it again.
  bool CanSend() const override { return !sending; }
  // The port holds at most one lent buffer. Receive stores it and Feed gives it up.
  bool CanReceive() const override { return buffer.empty(); }
  CNetAddr GetSource() const override { return source; }
  int SendError() const override { return 0; }
  int Open(uint16_t, uint32_t) override { return 0; }
  void Close() override {}
  // Copies into the fixed array, so the port adds no allocation of its own to the count. A
  // datagram must fit in kPeerPacketBytes.
  void SendTo(const CNetAddr&, std::span<const uint8_t> datagram) override {
    sending = true;
    sent_length = datagram.size();
    std::copy(datagram.begin(), datagram.end(), sent.begin());
    ++sends;
  }
  void Receive(std::span<uint8_t> into) override { buffer = into; }
  // The flag is cleared before the message goes out, so whoever handles it finds the port ready to
  // send again.
  void Complete() {
    sending = false;
    LMessage(CUDPPort_Sent, this, Parent()).Send();
  }
  // Needs a buffer lent through Receive that is at least as long as the datagram. The buffer is
  // let go before the message, so the handler can lend one again.
  void Feed(std::span<const uint8_t> datagram) {
    length = static_cast<uint32_t>(datagram.size());
    std::copy(datagram.begin(), datagram.end(), buffer.begin());
    buffer = {};
    LMessage(CUDPPort_Read, this, Parent()).Send();
  }

  bool sending = false;
  std::array<uint8_t, kPeerPacketBytes> sent{};
  size_t sent_length = 0;
  int sends = 0;
  std::span<uint8_t> buffer;
  uint32_t length = 0;
  CNetAddr source = CNetAddr::IPv4(0x0A000002, 51200);
};

TEST(PeerNetAlloc, SteadyStateAllocatesNothingPerFrame) {
  engine_test::ManualHost host;
  auto owned = std::make_unique<FixedPort>();
  // The peer takes ownership below; this reference stays good only as long as the peer keeps the
  // port.
  FixedPort& port = *owned;
  CPlomNetPeer peer(nullptr, &host, std::move(owned));
  peer.SetOwnPassword("mine");
  peer.Listen(51200);
  peer.Connect(port.source, "theirs");
  // The request carries our session: answer it with an accept.
  std::array<uint8_t, kPeerPacketBytes> request = port.sent;
  // Bytes 1 and 2 hold the nonce and the session, scrambled with the key of the password given to
  // Connect. Unscrambled, request[2] is the session the accept must name.
  PeerScrambler(PeerKeyOf("theirs")).Unscramble(std::span(request).subspan(1, 2));
  port.Complete();
  std::array<uint8_t, kPeerPacketBytes> packet{};
  const uint8_t their_session[] = {0x44};
  // Packets coming in are built with the key of the peer's own password, "mine". The accept hands
  // over session 0x44, which the data packets below then carry.
  port.Feed(std::span(packet).first(
      PeerBuildPacket(PeerPacket::kAccept, 1, request[2], their_session, PeerKeyOf("mine"), packet)));
  ASSERT_EQ(peer.GetState(), CPlomNetPeer::kConnected);

  std::array<uint8_t, kPeerMaxFrameBytes> frame{};
  std::array<uint8_t, kPeerMaxCodeBytes> code{};
  const size_t code_length = PeerRleEncode(frame, code);
  const size_t data_length =
      PeerBuildPacket(PeerPacket::kDmxData, 2, 0x44, std::span(code).first(code_length), PeerKeyOf("mine"), packet);
  // Both packets are built in the same array, so each is copied out before the next build, and all
  // of it before counting starts.
  std::array<uint8_t, kPeerPacketBytes> data = packet;
  const size_t same_length = PeerBuildPacket(PeerPacket::kDmxUnchanged, 3, 0x44, {}, PeerKeyOf("mine"), packet);
  std::array<uint8_t, kPeerPacketBytes> same = packet;

  g_counting = true;
  const int sends_before = port.sends;
  for (int turn = 0; turn < 200; ++turn) {
    // Writes slots 1 to 200 and leaves byte 0 at zero. From turn 1 on the value differs from the
    // zero there, so the frame really changes.
    frame[1 + turn % 512] = static_cast<uint8_t>(turn);
    peer.SendDmx(frame);
    port.Complete();
    // The same frame again takes the unchanged path; without the Complete before it the port would
    // still be busy.
    peer.SendDmx(frame);
    port.Complete();
    port.Feed(std::span(data).first(data_length));
    port.Feed(std::span(same).first(same_length));
    host.Advance(25);
    // Finishes whatever the clock step made the peer send, so the next turn starts with a free
    // port.
    port.Complete();
  }
  // Counting stops before the checks, which may allocate themselves.
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
  // Two sends in each of 200 turns make 400; keep-alives may add more.
  EXPECT_GE(port.sends - sends_before, 400);
  EXPECT_EQ(peer.GetState(), CPlomNetPeer::kConnected);
}

}  // namespace

}  // namespace peer_net_alloc_test
