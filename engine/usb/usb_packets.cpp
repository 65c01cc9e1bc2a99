#include "engine/usb/usb_packets.h"

#include <algorithm>
#include <cstring>

uint32_t EncodeUsbFrame(std::span<const uint8_t> frame, std::span<uint8_t, kUsbWriteBufferSize> out) noexcept {
  const auto length = static_cast<uint32_t>(std::min<size_t>(frame.size(), kUsbMaxFrame));
  uint8_t* cursor = out.data();
  for (uint32_t index = 0; index < length; index += 8) {
    if (index % kUsbPacketFrameBytes == 0) *cursor++ = 0;
    *cursor++ = index == 0 ? 1 : 0;
    const uint32_t count = std::min<uint32_t>(8, length - index);
    std::memcpy(cursor, frame.data() + index, count);
    cursor += count;
  }
  return static_cast<uint32_t>(cursor - out.data());
}

void CUsbFrameParser::Reset() noexcept {
  m_partial = 0;
  m_consumer = m_producer;
}

void CUsbFrameParser::Parse(std::span<const uint8_t> packet) noexcept {
  const size_t count = std::min<size_t>(packet.size(), kUsbPacketSize);
  for (size_t flag_at = 1; flag_at < count; flag_at += kUsbGroupSize) {
    const uint8_t flags = packet[flag_at];
    const size_t end = std::min(count, flag_at + kUsbGroupSize);
    for (size_t at = flag_at + 1; at < end; ++at) Take(((flags >> (at - flag_at - 1)) & 1) != 0, packet[at]);
  }
}

void CUsbFrameParser::Take(bool start, uint8_t byte) noexcept {
  if (start && m_partial > 0) EndFrame();
  if (start) {
    // Room for the new frame: of two undelivered frames the older goes.
    if (Buffered() == 2) ++m_consumer;
    m_frames[m_producer & 1][0] = byte;
    m_partial = 1;
  } else if (m_partial >= 1 && m_partial < kUsbMaxFrame) {
    m_frames[m_producer & 1][m_partial++] = byte;
  } else {
    return;  // before any start mark, or past the longest frame
  }
  if (m_partial == kUsbMaxFrame && m_frames[m_producer & 1][0] == 0) EndFrame();
}

void CUsbFrameParser::EndFrame() noexcept {
  m_lengths[m_producer & 1] = static_cast<uint16_t>(m_partial);
  m_partial = 0;
  ++m_producer;
  if (m_frame_end) m_frame_end(m_context);
}
