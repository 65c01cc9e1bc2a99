// Converts audio samples of any common PCM format to one signed value on a
// 16-bit scale, and back. A reader takes the most significant two bytes of
// the sample (8-bit samples: x * 257); unsigned formats are offset by
// 32768. Readers for one channel read it at a byte offset; averaging readers
// return half the sum of the first two channels. Writers put a 16-bit value
// into the most significant bytes, the lower bytes 0 (averaging writers: into
// both channels). Callers step through a block by Stride() from Offset().
// Any thread; the readers never look past one frame of `Stride()` bytes
// starting at the offset given.
#pragma once

#include <cstddef>
#include <cstdint>

class CSampleConv {
 public:
  using Reader = int32_t (*)(const uint8_t* sample) noexcept;
  using Writer = void (*)(uint8_t* sample, int32_t value) noexcept;

  static constexpr uint8_t kBigEndian = 0;
  static constexpr uint8_t kLittleEndian = 1;
  static constexpr uint8_t kAllChannels = 255;  // average the first two channels
  static constexpr uint32_t kInvalidStride = 32;  // stride of the null readers

  CSampleConv() noexcept { Init(); }

  // 16-bit signed little-endian mono.
  void Init() noexcept;
  // `byte_order` kBigEndian or kLittleEndian; `bits` 1..32 (rounded up to
  // whole bytes); a channel below `channels` reads that channel, channel
  // kAllChannels reads one channel or averages the first two. Anything else
  // (no channels, a width beyond 32 bits) selects readers that return 0 with
  // a stride of kInvalidStride. False in that case.
  bool Select(uint8_t byte_order, bool is_signed, uint32_t bits, uint32_t channels,
              uint32_t channel) noexcept;

  // Reads the sample at `frame` + Offset(); needs Stride() bytes from `frame`.
  int32_t Read(const uint8_t* frame) const noexcept { return m_reader(frame + m_offset); }
  void Write(uint8_t* frame, int32_t value) const noexcept { m_writer(frame + m_offset, value); }
  uint32_t Offset() const noexcept { return m_offset; }
  uint32_t Stride() const noexcept { return m_stride; }

 private:
  Reader m_reader = nullptr;
  Writer m_writer = nullptr;
  uint32_t m_offset = 0;
  uint32_t m_stride = 2;
};
