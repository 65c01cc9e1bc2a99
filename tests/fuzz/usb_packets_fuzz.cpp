// The USB DMX input parser fed what a device might send: the input is cut
// into reads, each a count byte (any value, also above 64) followed by up
// to 64 packet bytes. Every frame taken must have 1..513 bytes and the
// buffer never holds more than two. The rest of the input, taken as a
// frame, must come back whole from its own transfer.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/usb/usb_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CUsbFrameParser parser;
  size_t at = 0;
  while (at < size && data[at] != 0xff) {
    const size_t count = data[at++];
    const size_t available = std::min<size_t>({count, kUsbPacketSize, size - at});
    // The read's buffer is 64 bytes; the count says how many are valid.
    std::array<uint8_t, kUsbPacketSize> packet{};
    std::copy_n(data + at, available, packet.begin());
    parser.Parse(std::span<const uint8_t>(packet.data(), std::min<size_t>(count, kUsbPacketSize)));
    at += available;
    if (parser.Buffered() > 2) std::abort();
    if (count % 3 == 0) {
      while (parser.Buffered() > 0) {
        const size_t length = parser.Oldest().size();
        if (length < 1 || length > kUsbMaxFrame) std::abort();
        parser.TakeOldest();
      }
    }
  }
  if (at < size) ++at;  // the 0xff separator

  // A frame from the rest: its transfer parses back to it.
  const size_t length = std::min<size_t>(size - at, kUsbMaxFrame);
  if (length == 0) return 0;
  std::array<uint8_t, kUsbWriteBufferSize> transfer{};
  const uint32_t sent = EncodeUsbFrame(std::span<const uint8_t>(data + at, length), transfer);
  if (sent != UsbTransferLength(static_cast<uint32_t>(length))) std::abort();
  CUsbFrameParser back;
  for (uint32_t offset = 0; offset < sent; offset += kUsbPacketSize) {
    back.Parse(std::span<const uint8_t>(transfer.data() + offset, std::min(kUsbPacketSize, sent - offset)));
  }
  const uint8_t next_start[] = {0x00, 0x01, 0x00};
  if (back.Buffered() == 0) back.Parse(next_start);
  if (back.Buffered() != 1) std::abort();
  const std::span<const uint8_t> frame = back.Oldest();
  if (frame.size() != length || !std::equal(frame.begin(), frame.end(), data + at)) std::abort();
  return 0;
}
