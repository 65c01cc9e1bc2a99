// Peer datagrams come from anyone who can reach the listening port: any
// bytes unscrambled and run-length decoded as the peer does must stay inside
// the datagram and the 514-byte frame buffer, and a frame that decodes must
// code and decode back to itself.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "remote/peernet/peer_codec.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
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
  return 0;
}
