// MIDI bytes come from any device or program wired to an input port: any
// bytes, cut into packets, must split into messages without reading past a
// packet, and every message must be whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/midi/midi_in_port.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

struct Bounds {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
};

void Inspect(void* context, const MidiInEvent& event) {
  const auto* bounds = static_cast<const Bounds*>(context);
  if (!event.long_bytes.empty()) {
    if (bounds) {
      Check(event.long_bytes.data() >= bounds->begin);
      Check(event.long_bytes.data() + event.long_bytes.size() <= bounds->end);
    }
    Check(event.data1 == 0 && event.data2 == 0);
    return;
  }
  Check(event.status >= 0x80);
  Check(event.data1 < 0x80 && event.data2 < 0x80);
}

}  // namespace

// The first byte gives the packet length (1..16, cycling); the rest are the
// packets' bytes, each packet copied into a buffer of its own size so that
// AddressSanitizer sees a read past it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t cut = (data[0] & 15) + 1;
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 1; at < size; at += cut)
    packets.emplace_back(data + at, data + std::min(size, at + cut));
  std::vector<std::span<const uint8_t>> spans;
  for (const auto& packet : packets) {
    spans.emplace_back(packet);
    Bounds bounds{packet.data(), packet.data() + packet.size()};
    ParseMidiPacket(packet, &bounds, Inspect);
  }
  ParseMidiPackets(spans, nullptr, Inspect);
  return 0;
}
