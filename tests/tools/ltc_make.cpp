// ltc-make: writes linear timecode audio with libltc's encoder, for checks of
// the timecode decoder against an independent implementation. Test helper
// only; nothing in the product links libltc.
//   ltc-make [--fps 24|25|29.97|30] [--rate HZ] [--start HH:MM:SS:FF]
//            [--seconds N] [--invert] [--volume DBFS] [--raw]
//            [--silence FRAMES:MS] [--crackle AT_MS:MS:LEVEL]
//            [--repeat SAMPLES:PERCENT:SEED] FILE
//       writes 16-bit signed mono (a WAV file, or raw little-endian samples
//       with --raw) and prints each frame written, "HH:MM:SS:FF RATE" a line
//       (RATE 24, 25, 29 for 29.97 drop-frame, or 30). --silence puts MS ms
//       of silence after the first FRAMES frames (a drop-out; the frames go
//       on after it). --crackle replaces MS ms of the audio from AT_MS ms
//       on with white noise of at most LEVEL either side of 0 (a crackle on
//       a cable; the frames it covers are still listed). --repeat plays the audio in blocks of SAMPLES and, by
//       chance PERCENT in 100 before each block, a stale copy of one of the
//       eight blocks before it, as an audio stack that replays its ring on
//       an underrun does (SEED picks the chances).
//   ltc-make --read FILE.wav
//       decodes a 16-bit mono WAV file with libltc's decoder and prints each
//       frame's time, "HH:MM:SS:FF" a line
// Exit status: 0 done, 1 a file error, 2 a usage error.
#include <ltc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

int Usage() {
  std::fputs(
      "usage: ltc-make [--fps 24|25|29.97|30] [--rate HZ] [--start HH:MM:SS:FF] [--seconds N]\n"
      "                [--invert] [--volume DBFS] [--raw] [--silence FRAMES:MS]\n"
      "                [--crackle AT_MS:MS:LEVEL]\n"
      "                [--repeat SAMPLES:PERCENT:SEED] FILE\n"
      "       ltc-make --read FILE.wav\n",
      stderr);
  return 2;
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> WavHeader(uint32_t rate, uint32_t data_bytes) {
  std::vector<uint8_t> h;
  for (char c : std::string("RIFF")) h.push_back(static_cast<uint8_t>(c));
  PutLe(h, 36 + data_bytes, 4);
  for (char c : std::string("WAVEfmt ")) h.push_back(static_cast<uint8_t>(c));
  PutLe(h, 16, 4);
  PutLe(h, 1, 2);         // PCM
  PutLe(h, 1, 2);         // mono
  PutLe(h, rate, 4);
  PutLe(h, rate * 2, 4);  // bytes per second
  PutLe(h, 2, 2);         // bytes per frame
  PutLe(h, 16, 2);        // bits
  for (char c : std::string("data")) h.push_back(static_cast<uint8_t>(c));
  PutLe(h, data_bytes, 4);
  return h;
}

int Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return 1;
  // The data chunk of a 16-bit mono file as ltc-make and sox write it.
  size_t pos = 12;
  uint32_t rate = 48000;
  while (pos + 8 <= file.size()) {
    const uint32_t size = file[pos + 4] | file[pos + 5] << 8 | file[pos + 6] << 16 | uint32_t{file[pos + 7]} << 24;
    if (std::memcmp(&file[pos], "fmt ", 4) == 0 && pos + 16 <= file.size())
      rate = file[pos + 12] | file[pos + 13] << 8 | file[pos + 14] << 16 | uint32_t{file[pos + 15]} << 24;
    if (std::memcmp(&file[pos], "data", 4) == 0) break;
    pos += 8 + size + (size & 1);
  }
  if (pos + 8 > file.size()) return 1;
  pos += 8;
  std::vector<short> samples;
  for (; pos + 2 <= file.size(); pos += 2) samples.push_back(static_cast<short>(file[pos] | file[pos + 1] << 8));
  LTCDecoder* decoder = ltc_decoder_create(static_cast<int>(rate / 25), 64);
  LTCFrameExt frame;
  for (size_t at = 0; at < samples.size(); at += 1024) {
    const size_t count = std::min<size_t>(1024, samples.size() - at);
    ltc_decoder_write_s16(decoder, &samples[at], count, static_cast<ltc_off_t>(at));
    while (ltc_decoder_read(decoder, &frame)) {
      SMPTETimecode time;
      ltc_frame_to_time(&time, &frame.ltc, 0);
      std::printf("%02d:%02d:%02d:%02d\n", time.hours, time.mins, time.secs, time.frame);
    }
  }
  ltc_decoder_free(decoder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  double fps = 25;
  int rate_code = 25;
  unsigned rate = 48000;
  unsigned hours = 0, minutes = 0, seconds = 0, frames = 0;
  long length_seconds = 1;
  bool invert = false, raw = false;
  double volume = -3;
  unsigned silence_after = 0, silence_ms = 0;
  unsigned repeat_block = 0, repeat_percent = 0, repeat_seed = 0;
  unsigned crackle_at = 0, crackle_ms = 0, crackle_level = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--read" && has_value) return Read(argv[i + 1]);
    if (arg == "--fps" && has_value) {
      const std::string value = argv[++i];
      if (value == "24" || value == "25" || value == "30") {
        fps = std::atoi(value.c_str());
        rate_code = static_cast<int>(fps);
      } else if (value == "29.97" || value == "29") {
        fps = 30000.0 / 1001.0;
        rate_code = 29;
      } else {
        return Usage();
      }
    } else if (arg == "--rate" && has_value) {
      rate = static_cast<unsigned>(std::atoi(argv[++i]));
      if (rate < 8000 || rate > 192000) return Usage();
    } else if (arg == "--start" && has_value) {
      if (std::sscanf(argv[++i], "%u:%u:%u:%u", &hours, &minutes, &seconds, &frames) != 4) return Usage();
    } else if (arg == "--seconds" && has_value) {
      length_seconds = std::atol(argv[++i]);
      if (length_seconds < 1 || length_seconds > 3600) return Usage();
    } else if (arg == "--volume" && has_value) {
      volume = std::atof(argv[++i]);
    } else if (arg == "--silence" && has_value) {
      if (std::sscanf(argv[++i], "%u:%u", &silence_after, &silence_ms) != 2 || silence_ms > 60000) return Usage();
    } else if (arg == "--crackle" && has_value) {
      if (std::sscanf(argv[++i], "%u:%u:%u", &crackle_at, &crackle_ms, &crackle_level) != 3 || crackle_level > 32767)
        return Usage();
    } else if (arg == "--repeat" && has_value) {
      if (std::sscanf(argv[++i], "%u:%u:%u", &repeat_block, &repeat_percent, &repeat_seed) != 3 ||
          repeat_block == 0 || repeat_percent > 100)
        return Usage();
    } else if (arg == "--invert") {
      invert = true;
    } else if (arg == "--raw") {
      raw = true;
    } else if (!arg.empty() && arg[0] != '-' && path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();
  const LTC_TV_STANDARD standard = rate_code == 25 ? LTC_TV_625_50 : rate_code == 24 ? LTC_TV_FILM_24 : LTC_TV_525_60;
  LTCEncoder* encoder = ltc_encoder_create(rate, fps, standard, 0);
  ltc_encoder_set_volume(encoder, volume);
  SMPTETimecode start{};
  std::strcpy(start.timezone, "+0000");
  start.hours = static_cast<unsigned char>(hours);
  start.mins = static_cast<unsigned char>(minutes);
  start.secs = static_cast<unsigned char>(seconds);
  start.frame = static_cast<unsigned char>(frames);
  ltc_encoder_set_timecode(encoder, &start);
  std::vector<uint8_t> data;
  const long frame_count = std::lround(length_seconds * fps);
  for (long f = 0; f < frame_count; ++f) {
    if (silence_ms != 0 && f == static_cast<long>(silence_after))
      data.insert(data.end(), size_t{rate} * silence_ms / 1000 * 2, 0);
    SMPTETimecode now;
    ltc_encoder_get_timecode(encoder, &now);
    std::printf("%02d:%02d:%02d:%02d %d\n", now.hours, now.mins, now.secs, now.frame, rate_code);
    ltc_encoder_encode_frame(encoder);
    ltcsnd_sample_t* buffer = nullptr;
    const int count = ltc_encoder_get_bufferptr(encoder, &buffer, 1);
    for (int s = 0; s < count; ++s) {
      int value = (static_cast<int>(buffer[s]) - 128) * 256;
      if (invert) value = -value;
      PutLe(data, static_cast<uint32_t>(static_cast<int16_t>(value)), 2);
    }
    ltc_encoder_inc_timecode(encoder);
  }
  ltc_encoder_free(encoder);
  if (crackle_ms != 0) {
    std::mt19937 noise(crackle_at ^ crackle_ms << 16 ^ crackle_level);
    std::uniform_int_distribution<int> sample(-static_cast<int>(crackle_level), static_cast<int>(crackle_level));
    const size_t from = size_t{rate} * crackle_at / 1000 * 2;
    const size_t to = std::min(data.size(), from + size_t{rate} * crackle_ms / 1000 * 2);
    for (size_t at = from; at + 1 < to; at += 2) {
      const auto value = static_cast<uint16_t>(static_cast<int16_t>(sample(noise)));
      data[at] = static_cast<uint8_t>(value);
      data[at + 1] = static_cast<uint8_t>(value >> 8);
    }
  }
  if (repeat_block != 0) {
    const size_t block = size_t{repeat_block} * 2;
    std::mt19937 chance(repeat_seed);
    std::vector<uint8_t> played;
    for (size_t at = 0; at < data.size(); at += block) {
      if (at >= block && chance() % 100 < repeat_percent) {
        const size_t back = std::min<size_t>(at / block, 8);
        const size_t stale = at - block * (1 + chance() % back);
        played.insert(played.end(), data.begin() + static_cast<long>(stale),
                      data.begin() + static_cast<long>(stale + block));
      }
      played.insert(played.end(), data.begin() + static_cast<long>(at),
                    data.begin() + static_cast<long>(std::min(at + block, data.size())));
    }
    data = std::move(played);
  }
  std::ofstream out(path, std::ios::binary);
  if (!raw) {
    const std::vector<uint8_t> header = WavHeader(rate, static_cast<uint32_t>(data.size()));
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  }
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return out.good() ? 0 : 1;
}
