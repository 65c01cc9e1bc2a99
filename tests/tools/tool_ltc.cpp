// quorvane-tool ltc decode FILE.wav: the linear timecode decoder over a PCM
// WAV file (8, 16, 24 or 32-bit integer samples, any channel count: one
// channel is read, or the first two averaged), fed in blocks as the audio
// input would. Prints each valid frame, "HH:MM:SS:FF RATE" a line (RATE 24,
// 25, 29 for 29.97 drop-frame, or 30).
// A file the decoder could only misread is refused with a line saying why:
// not integer PCM, a sample width other than those, no channels, a frame
// size that does not match them, a sample rate outside 8000 to 384000 Hz
// (the decoder takes the frame rate from it), or a data chunk that is empty
// or longer than the file.
// Exit status: 0 done, 1 a file refused or unreadable, 2 a usage error.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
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

constexpr uint32_t kMinRate = 8000;    // below this no audio rate carries LTC's 2 kHz bit cells
constexpr uint32_t kMaxRate = 384000;  // the highest rate audio hardware offers
constexpr uint32_t kMaxChannels = 64;

struct WavFormat {
  uint32_t rate = 0;
  uint32_t channels = 0;
  uint32_t bits = 0;
};

// The format and the sample bytes of a PCM WAV file; otherwise the reason it
// is refused.
std::string ParseWav(std::span<const uint8_t> file, WavFormat& format, std::span<const uint8_t>& data) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return "is not a WAV file";
  bool have_format = false;
  for (size_t pos = 12; file.size() - pos >= 8;) {
    const uint32_t size = Le(file, pos + 4, 4);
    const size_t body = pos + 8;
    const size_t room = file.size() - body;
    if (std::memcmp(&file[pos], "fmt ", 4) == 0) {
      if (size < 16 || room < 16) return "has a format chunk too short to read";
      uint32_t tag = Le(file, body, 2);
      if (tag == 0xFFFE) {  // extensible: the sub-format's first two bytes are the tag
        if (size < 40 || room < 40) return "has an extensible format chunk too short to read";
        tag = Le(file, body + 24, 2);
      }
      if (tag != 1) return "does not hold integer PCM samples (format tag " + std::to_string(tag) + ")";
      format.channels = Le(file, body + 2, 2);
      format.rate = Le(file, body + 4, 4);
      format.bits = Le(file, body + 14, 2);
      const uint32_t frame_bytes = Le(file, body + 12, 2);
      if (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32)
        return "has " + std::to_string(format.bits) + "-bit samples; 8, 16, 24 or 32-bit PCM is read";
      if (format.channels == 0 || format.channels > kMaxChannels)
        return "has " + std::to_string(format.channels) + " channels; 1 to " + std::to_string(kMaxChannels) +
               " are read";
      if (frame_bytes != format.channels * format.bits / 8)
        return "gives " + std::to_string(frame_bytes) + " bytes a frame for " + std::to_string(format.channels) +
               " channels of " + std::to_string(format.bits) + " bits";
      if (format.rate < kMinRate || format.rate > kMaxRate)
        return "gives a sample rate of " + std::to_string(format.rate) + " Hz; " + std::to_string(kMinRate) +
               " to " + std::to_string(kMaxRate) + " Hz are read";
      have_format = true;
    } else if (std::memcmp(&file[pos], "data", 4) == 0) {
      if (!have_format) return "has no format chunk before its data";
      if (size == 0) return "holds no samples (its data chunk is empty)";
      if (size > room)
        return "is cut short: its data chunk gives " + std::to_string(size) + " bytes, the file holds " +
               std::to_string(room);
      data = file.subspan(body, size);
      return {};
    }
    if (size >= room) break;
    pos = body + size + (size & 1);
  }
  return have_format ? "has no data chunk" : "has no format chunk";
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
  const std::string refused = ParseWav(file, format, data);
  if (!refused.empty()) {
    std::fprintf(stderr, "%s %s\n", argv[1], refused.c_str());
    return 1;
  }
  if (!conv.Select(CSampleConv::kLittleEndian, format.bits > 8, format.bits, format.channels,
                   CSampleConv::kAllChannels)) {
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
