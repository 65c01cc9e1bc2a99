/*
 * Turns samples of 1 to 4 bytes, in either byte order, signed or unsigned, into signed values on a
 * 16-bit scale and back. Templates build a set of functions for each format and a constant table
 * holds them. Select checks the format once and picks reader, writer, offset and stride, so the
 * work on each sample needs no format tests.
 */
#include "engine/timecode/sample_conv.h"

namespace {

// The most significant two bytes of a sample of `kBytes` bytes as a signed
// 16-bit value; 8-bit samples are spread over 16 bits (x * 257).
template <uint32_t kBytes, bool kBig, bool kSigned>
int32_t ReadOne(const uint8_t* sample) noexcept {
  if constexpr (kBytes == 1) {
    // Unsigned 128 becomes 128 * 257 - 32896 = 0, and 255 becomes 32639, the same as signed 127.
    return kSigned ? static_cast<int8_t>(sample[0]) * 257 : sample[0] * 257 - 32896;
  } else {
    // Lower bytes are dropped: the little-endian bytes 56 34 12 (hex) read as 0x1234.
    const uint32_t hi = kBig ? sample[0] : sample[kBytes - 1];
    const uint32_t lo = kBig ? sample[1] : sample[kBytes - 2];
    const uint32_t word = (hi << 8) | lo;
    return kSigned ? static_cast<int16_t>(word) : static_cast<int32_t>(word) - 32768;
  }
}

// Half the sum of the first two channels; 8-bit samples: the sum x 128.
template <uint32_t kBytes, bool kBig, bool kSigned>
int32_t ReadAverage(const uint8_t* frame) noexcept {
  if constexpr (kBytes == 1) {
    const int32_t a = kSigned ? static_cast<int8_t>(frame[0]) : frame[0];
    const int32_t b = kSigned ? static_cast<int8_t>(frame[1]) : frame[1];
    // Two unsigned samples of 128 give 256 * 128 - 32768 = 0.
    return (a + b) * 128 - (kSigned ? 0 : 32768);
  } else {
    return (ReadOne<kBytes, kBig, kSigned>(frame) + ReadOne<kBytes, kBig, kSigned>(frame + kBytes)) / 2;
  }
}

template <uint32_t kBytes, bool kBig, bool kSigned>
void WriteOne(uint8_t* sample, int32_t value) noexcept {
  // For unsigned formats -32768 becomes 0 and 0 becomes 0x8000. The mask wraps values outside 16
  // bits; it does not limit them.
  const uint32_t word = static_cast<uint32_t>(value + (kSigned ? 0 : 32768)) & 0xFFFF;
  if constexpr (kBytes == 1) {
    sample[0] = static_cast<uint8_t>(word >> 8);
  } else {
    // Bytes below the top two are cleared: 0x1234 as 24-bit little-endian is stored as 00 34 12.
    for (uint32_t i = 0; i < kBytes; ++i) sample[i] = 0;
    sample[kBig ? 0 : kBytes - 1] = static_cast<uint8_t>(word >> 8);
    sample[kBig ? 1 : kBytes - 2] = static_cast<uint8_t>(word & 0xFF);
  }
}

// In a frame of more than two channels the later ones are left as they are.
template <uint32_t kBytes, bool kBig, bool kSigned>
void WriteBoth(uint8_t* frame, int32_t value) noexcept {
  WriteOne<kBytes, kBig, kSigned>(frame, value);
  WriteOne<kBytes, kBig, kSigned>(frame + kBytes, value);
}

// Chosen by a rejected Select, so the reader and writer can still be called.
int32_t ReadNothing(const uint8_t*) noexcept { return 0; }
void WriteNothing(uint8_t*, int32_t) noexcept {}

struct Cell {
  CSampleConv::Reader read_one;
  CSampleConv::Reader read_average;
  CSampleConv::Writer write_one;
  CSampleConv::Writer write_both;
};

template <uint32_t kBytes, bool kBig, bool kSigned>
constexpr Cell MakeCell() {
  return {&ReadOne<kBytes, kBig, kSigned>, &ReadAverage<kBytes, kBig, kSigned>,
          &WriteOne<kBytes, kBig, kSigned>, &WriteBoth<kBytes, kBig, kSigned>};
}

// [bytes - 1][big-endian][signed]
constexpr Cell kCells[4][2][2] = {
    {{MakeCell<1, false, false>(), MakeCell<1, false, true>()},
     {MakeCell<1, true, false>(), MakeCell<1, true, true>()}},
    {{MakeCell<2, false, false>(), MakeCell<2, false, true>()},
     {MakeCell<2, true, false>(), MakeCell<2, true, true>()}},
    {{MakeCell<3, false, false>(), MakeCell<3, false, true>()},
     {MakeCell<3, true, false>(), MakeCell<3, true, true>()}},
    {{MakeCell<4, false, false>(), MakeCell<4, false, true>()},
     {MakeCell<4, true, false>(), MakeCell<4, true, true>()}},
};

constexpr uint32_t kMaxChannels = 255;  // the device format holds the count in a byte

}  // namespace

void CSampleConv::Init() noexcept { Select(kLittleEndian, true, 16, 1, 0); }

bool CSampleConv::Select(uint8_t byte_order, bool is_signed, uint32_t bits, uint32_t channels,
                         uint32_t channel) noexcept {
  const bool valid = byte_order <= kLittleEndian && bits >= 1 && bits <= 32 && channels >= 1 &&
                     channels <= kMaxChannels && (channel < channels || channel == kAllChannels);
  if (!valid) {
    m_reader = &ReadNothing;
    m_writer = &WriteNothing;
    m_offset = 0;
    m_stride = kInvalidStride;
    return false;
  }
  // Rounds up to whole bytes: 20 bits take 3, and the value is then read from the top two of them.
  const uint32_t bytes = (bits + 7) / 8;
  const Cell& cell = kCells[bytes - 1][byte_order == kBigEndian ? 1 : 0][is_signed ? 1 : 0];
  // A single channel has no neighbour to average with, so it gets the plain functions.
  const bool average = channel == kAllChannels && channels > 1;
  m_reader = average ? cell.read_average : cell.read_one;
  m_writer = average ? cell.write_both : cell.write_one;
  // Channel 1 of 2 at 24 bits gives an offset of 3 and a stride of 6.
  m_offset = channel == kAllChannels ? 0 : channel * bytes;
  m_stride = channels * bytes;
  return true;
}
