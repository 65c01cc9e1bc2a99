#include "engine/usb/usb_packets.h"

#include <algorithm>
#include <cstring>

uint32_t EncodeUsbFrame(std::span<const uint8_t> frame, std::span<uint8_t, kUsbWriteBufferSize> out) noexcept {
  const auto length = static_cast<uint32_t>(std::min<size_t>(frame.size(), kUsbMaxFrame));
  const uint8_t* source = frame.data();
  uint8_t* cursor = out.data();
  uint32_t index = 0;
  // Whole groups: a fixed eight-byte copy each.
  for (; index + 8 <= length; index += 8, source += 8) {
    if (index % kUsbPacketFrameBytes == 0) *cursor++ = 0;
    *cursor++ = index == 0 ? 1 : 0;
    std::memcpy(cursor, source, 8);
    cursor += 8;
  }
  if (index < length) {
    if (index % kUsbPacketFrameBytes == 0) *cursor++ = 0;
    *cursor++ = index == 0 ? 1 : 0;
    std::memcpy(cursor, source, length - index);
    cursor += length - index;
  }
  return static_cast<uint32_t>(cursor - out.data());
}

void CUsbFrameParser::Reset() noexcept {
  m_partial = 0;
  m_consumer = m_producer;
}

void CUsbFrameParser::Parse(std::span<const uint8_t> packet) noexcept {
  const size_t count = std::min<size_t>(packet.size(), kUsbPacketSize);
  if (count == kUsbPacketSize && m_partial >= 1 && m_partial + kUsbPacketFrameBytes < kUsbMaxFrame) {
    // A whole packet in the middle of a frame: no flag set, seven copies.
    uint8_t flags = 0;
    for (size_t flag_at = 1; flag_at < kUsbPacketSize; flag_at += kUsbGroupSize) flags |= packet[flag_at];
    if (flags == 0) {
      uint8_t* const target = &m_frames[m_producer & 1][m_partial];
      for (size_t group = 0; group < 7; ++group) {
        std::memcpy(target + group * 8, &packet[2 + group * kUsbGroupSize], 8);
      }
      m_partial += kUsbPacketFrameBytes;
      return;
    }
  }
  for (size_t flag_at = 1; flag_at < count; flag_at += kUsbGroupSize) {
    const uint8_t flags = packet[flag_at];
    const size_t end = std::min(count, flag_at + kUsbGroupSize);
    const size_t data_count = end - flag_at - 1;
    if (flags == 0 && m_partial >= 1 && m_partial + data_count < kUsbMaxFrame) {
      // The middle of a frame: the group's bytes in one copy.
      uint8_t* const target = &m_frames[m_producer & 1][m_partial];
      if (data_count == 8) {
        std::memcpy(target, &packet[flag_at + 1], 8);
      } else {
        std::memcpy(target, &packet[flag_at + 1], data_count);
      }
      m_partial += static_cast<uint32_t>(data_count);
      continue;
    }
    if (flags == 1 && data_count > 1) {
      // A frame starts with the group's first byte; the rest follow it in one
      // copy (a new frame holds at most eight bytes here, far from its end).
      Take(true, packet[flag_at + 1]);
      std::memcpy(&m_frames[m_producer & 1][m_partial], &packet[flag_at + 2], data_count - 1);
      m_partial += static_cast<uint32_t>(data_count - 1);
      continue;
    }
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
