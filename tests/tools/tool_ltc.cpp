// quorvane-tool ltc decode FILE.wav: the linear timecode decoder over a PCM
// WAV file (8, 16, 24 or 32 bits, any channel count: one channel is read,
// or the first two averaged), fed in blocks as the audio input would. Prints
// each valid frame, "HH:MM:SS:FF RATE" a line (RATE 24, 25, 29 for 29.97
// drop-frame, or 30).
// Exit status: 0 done, 1 a file that is not a PCM WAV file, 2 a usage error.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "engine/timecode/ltc_decoder.h"
#include "engine/timecode/sample_conv.h"

namespace {

constexpr size_t kBlockBytes = 4096;  // about the audio input's block size

uint32_t Le(std::span<const uint8_t> bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

struct WavFormat {
  uint32_t rate = 0;
  uint32_t channels = 0;
  uint32_t bits = 0;
};

// The format and the sample bytes of a PCM WAV file; false when it is none.
bool ParseWav(std::span<const uint8_t> file, WavFormat& format, std::span<const uint8_t>& data) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return false;
  bool have_format = false;
  for (size_t pos = 12; file.size() - pos >= 8;) {
    const uint32_t size = Le(file, pos + 4, 4);
    const size_t body = pos + 8;
    const size_t room = file.size() - body;
    if (std::memcmp(&file[pos], "fmt ", 4) == 0 && size >= 16 && room >= 16) {
      const uint32_t tag = Le(file, body, 2);
      if (tag != 1 && tag != 0xFFFE) return false;  // PCM or extensible PCM
      format.channels = Le(file, body + 2, 2);
      format.rate = Le(file, body + 4, 4);
      format.bits = Le(file, body + 14, 2);
      have_format = true;
    } else if (std::memcmp(&file[pos], "data", 4) == 0) {
      data = file.subspan(body, std::min<size_t>(size, room));
      return have_format;
    }
    if (size >= room) break;
    pos = body + size + (size & 1);
  }
  return false;
}

}  // namespace

int LtcCommand(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[0], "decode") != 0) {
    std::fputs("usage: quorvane-tool ltc decode FILE.wav\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavFormat format;
  std::span<const uint8_t> data;
  CSampleConv conv;
  if (!ParseWav(file, format, data) ||
      !conv.Select(CSampleConv::kLittleEndian, format.bits > 8, format.bits, format.channels, CSampleConv::kAllChannels)) {
    std::fprintf(stderr, "%s is not a PCM WAV file\n", argv[1]);
    return 1;
  }
  CLtcDecoder decoder;
  decoder.SetSampleRate(format.rate);
  const size_t block = kBlockBytes / conv.Stride() * conv.Stride() + conv.Stride();
  for (size_t pos = 0; pos < data.size(); pos += block) {
    decoder.PutBlock(data.subspan(pos, std::min(block, data.size() - pos)), conv, [](const CTimeValue& time) {
      std::printf("%02u:%02u:%02u:%02u %u\n", time.Hours(), time.Minutes(), time.Seconds(), time.Frames(), time.Rate());
    });
  }
  return 0;
}
