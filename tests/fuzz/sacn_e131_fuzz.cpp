// Any datagram, as the merge hub hands it to the sACN port (at most 1536
// bytes): validation reads only the bytes delivered; what is handed on is
// start-code-0 data that lies inside the datagram, at most 512 slots.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "remote/sacn/sacn_packet.h"

namespace {
constexpr size_t kHubBufferBytes = 1536;
void Check(bool sound) {
  if (!sound) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> datagram(data, size < kHubBufferBytes ? size : kHubBufferBytes);
  SE131Layers layers;
  const bool valid = ValidateE131(&layers, datagram);
  const auto dmx = ParseE131Dmx(datagram);
  if (!valid) {
    Check(!dmx);
    return 0;
  }
  Check(layers.root == datagram.data());
  if (!dmx) {
    Check(datagram[kE131HeaderBytes] != 0);
    return 0;
  }
  Check(dmx->slot_bytes.size() <= 512);
  Check(dmx->slot_bytes.data() == datagram.data() + kE131HeaderBytes + 1);
  Check(kE131HeaderBytes + 1 + dmx->slot_bytes.size() <= datagram.size());
  // What was accepted builds again into a packet that parses to the same data.
  std::array<uint8_t, kE131MaxDatagramBytes> rebuilt;
  const size_t length = BuildE131Data(rebuilt, SacnCid{}, 100, 0, dmx->universe, dmx->slot_bytes);
  const auto again = ParseE131Dmx(std::span<const uint8_t>(rebuilt.data(), length));
  Check(again && again->universe == dmx->universe && again->slot_bytes.size() == dmx->slot_bytes.size());
  return 0;
}
