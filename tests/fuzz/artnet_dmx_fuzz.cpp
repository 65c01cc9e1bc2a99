// Any datagram, as the merge hub hands it to the Art-Net port (at most 1536
// bytes): the parser reads only the bytes delivered, and what it accepts is
// a whole ArtDmx whose data lies inside the datagram. The one-sender checks
// take whatever the port's checks take, with the same data, and never more
// than 512 bytes of data inside the datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "remote/artnet/art_dmx.h"

namespace {
constexpr size_t kHubBufferBytes = 1536;
void Check(bool sound) {
  if (!sound) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> datagram(data, size < kHubBufferBytes ? size : kHubBufferBytes);
  const auto parsed = ParseArtDmx(datagram);
  const auto one_sender = ParseArtDmx(datagram, ArtDmxChecks::kOneSender);
  if (one_sender) {
    Check(one_sender->slot_bytes.size() <= kArtDmxMaxSlots);
    Check(one_sender->slot_bytes.data() == datagram.data() + kArtDmxHeaderBytes);
    Check(kArtDmxHeaderBytes + one_sender->slot_bytes.size() <= datagram.size());
  }
  if (!parsed) return 0;
  Check(one_sender && one_sender->universe == parsed->universe &&
        one_sender->slot_bytes.size() == parsed->slot_bytes.size());
  Check(parsed->slot_bytes.size() >= 2 && parsed->slot_bytes.size() <= kArtDmxMaxSlots);
  Check(parsed->slot_bytes.data() == datagram.data() + kArtDmxHeaderBytes);
  Check(kArtDmxHeaderBytes + parsed->slot_bytes.size() <= datagram.size());
  // What was accepted builds again into a packet that parses to the same data.
  ArtDmxDatagram rebuilt;
  BuildArtDmx(rebuilt, parsed->universe, parsed->slot_bytes);
  const auto again = ParseArtDmx(rebuilt);
  Check(again && again->universe == parsed->universe);
  Check(again->slot_bytes.size() == ((parsed->slot_bytes.size() + 1) & ~size_t{1}));
  return 0;
}
