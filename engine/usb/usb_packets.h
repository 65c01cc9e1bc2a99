// The byte format of USB DMX interfaces, and the constants that pick them
// out on the bus.
// Output: a frame of n bytes (1..513: start code, then slots) leaves in one
// transfer of n + ceil(n/8) + ceil(n/56) bytes, cut into 64-byte packets.
// Byte 0 of every packet is 0; bytes 1..63 are seven groups of nine bytes:
// a flag byte, then eight frame bytes. Bit k of a flag byte marks data byte k
// of its group as the start of a frame; on output only the frame's first
// group carries a flag (0x01). The transfer ends right after the last frame
// byte (513 bytes give 588, one byte gives 00 01 <start code>).
// Input: each read completes with c bytes of one packet laid out the same
// way; only data bytes below c count. A start mark begins a frame; a frame
// ends at the next start mark, or at once when it reaches 513 bytes with
// start code 0. Frames of other start codes are cut at 513 bytes. The parser
// keeps the last two complete frames; of more undelivered ones the older
// are dropped.
// Any thread; a parser belongs to one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// The vendor id of the DMX interfaces this program drives (the udev rule in
// resources/udev/ names the same one), and their interface class triple.
inline constexpr uint16_t kUsbDmxVendorId = 0x16c0;
inline constexpr int kUsbDmxClass = 255;       // vendor specific
inline constexpr int kUsbDmxSubclass = 2;
inline constexpr int kUsbDmxDualProtocol = 2;  // a device with an input and an output port

inline constexpr uint32_t kUsbPacketSize = 64;
inline constexpr uint32_t kUsbGroupSize = 9;       // flag byte and eight data bytes
inline constexpr uint32_t kUsbPacketFrameBytes = 56;
inline constexpr uint32_t kUsbMaxFrame = 513;      // start code and 512 slots
inline constexpr uint32_t kUsbWriteBufferSize = 640;  // ten packets

// The transfer length of a frame of `length` bytes (1..513).
constexpr uint32_t UsbTransferLength(uint32_t length) noexcept {
  return length + (length + 7) / 8 + (length + kUsbPacketFrameBytes - 1) / kUsbPacketFrameBytes;
}

// Lays out the frame's bytes (at most the first 513; at least one is
// needed) as one transfer; answers its length (0 for an empty frame).
uint32_t EncodeUsbFrame(std::span<const uint8_t> frame, std::span<uint8_t, kUsbWriteBufferSize> out) noexcept;

class CUsbFrameParser {
 public:
  // Told each time a frame is complete (it is then the newest buffered).
  using FrameEndFn = void (*)(void* context);

  void SetFrameEnd(void* context, FrameEndFn frame_end) noexcept {
    m_context = context;
    m_frame_end = frame_end;
  }
  // Forgets the frame being gathered and every buffered frame.
  void Reset() noexcept;
  // One read's bytes: the first min(count, 64) of the packet.
  void Parse(std::span<const uint8_t> packet) noexcept;

  // Buffered frames not taken yet (0..2).
  uint32_t Buffered() const noexcept { return static_cast<uint8_t>(m_producer - m_consumer); }
  // The oldest buffered frame (start code first); there must be one.
  std::span<const uint8_t> Oldest() const noexcept {
    return {m_frames[m_consumer & 1].data(), m_lengths[m_consumer & 1]};
  }
  void TakeOldest() noexcept { ++m_consumer; }

 private:
  void Take(bool start, uint8_t byte) noexcept;
  void EndFrame() noexcept;

  void* m_context = nullptr;
  FrameEndFn m_frame_end = nullptr;
  uint32_t m_partial = 0;  // bytes gathered of the frame being assembled
  uint8_t m_consumer = 0;
  uint8_t m_producer = 0;
  std::array<uint16_t, 2> m_lengths{};
  std::array<std::array<uint8_t, kUsbMaxFrame>, 2> m_frames{};
};
