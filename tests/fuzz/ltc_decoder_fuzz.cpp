// Any sample bytes in any format, as an audio input could deliver them, fed
// through the sample converter into the LTC decoder in blocks: nothing reads
// past a block, and every time taken is a valid time at a known rate.
// Input: byte order, signed flag, bits, channels, channel, block length (in
// frames, 0 for one block), then the sample bytes. The seed corpus holds one
// second per rate, 16 kHz 16-bit signed mono, written by ltc-make.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/timecode/ltc_decoder.h"
#include "engine/timecode/sample_conv.h"

namespace {
constexpr size_t kHeaderBytes = 6;
void Check(bool sound) {
  if (!sound) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  CSampleConv conv;
  conv.Select(data[0], data[1] != 0, data[2], data[3], data[4]);
  const size_t block_frames = data[5];
  // The samples in a buffer of their exact size, so any read past them shows.
  const std::vector<uint8_t> samples(data + kHeaderBytes, data + size);
  const size_t block = block_frames == 0 ? samples.size() : block_frames * conv.Stride();
  CLtcDecoder decoder;
  decoder.SetSampleRate(16000);
  for (size_t pos = 0; pos < samples.size(); pos += block) {
    const std::span<const uint8_t> piece(samples.data() + pos, std::min(block, samples.size() - pos));
    decoder.PutBlock(piece, conv, [](const CTimeValue& time) {
      Check(time.Hours() < 24 && time.Minutes() < 60 && time.Seconds() < 60 && time.Frames() < 40);
      Check(time.Rate() == 24 || time.Rate() == 25 || time.Rate() == 29 || time.Rate() == 30);
    });
    const int level = decoder.LevelDb();
    Check(level >= CLtcDecoder::kSilenceDb && level <= 12);
  }
  return 0;
}
