// quorvane-tool dmxf: looks into recorder documents and the frame coding.
//   dmxf dump FILE        "DMXF" and the settings (loop switch, start and end
//                         in ms; sync offset in ms), or "bare recording"; then
//                         one line per record: time in ms, type (key, delta,
//                         or "type N" for the kinds readers skip), length.
//                         Fails saying so when FILE is no recording.
//   dmxf encode FRAME...  codes each frame's bytes (comma-separated hex, an
//                         empty argument for none) as frame data and prints
//                         the coded bytes, one line per frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "sequencing/recorder/rec_coding.h"
#include "sequencing/recorder/rec_document.h"

namespace {

int DmxfUsage() {
  std::fputs("usage: quorvane-tool dmxf dump FILE | encode FRAME...\n", stderr);
  return 2;
}

int Dump(const char* path) {
  LForkStrm file(LocationFromPath(path), 0, 0);
  if (file.Error() != 0) {
    std::fprintf(stderr, "%s cannot be opened\n", path);
    return 1;
  }
  uint8_t lead[4] = {};
  const bool document = file.Read(lead) == 4 && std::memcmp(lead, "DMXF", 4) == 0;
  file.SetPos(0);
  LGrowBuffer<uint8_t> buffer;
  LMemStrm recording(buffer);
  SRecSettings settings;
  const ERecDocRead result = ReadRecDocument(file, recording, settings);
  if (result == ERecDocRead::kNotARecording || result == ERecDocRead::kFailed || result == ERecDocRead::kDamaged) {
    std::fprintf(stderr, "%s: %s\n", path,
                 result == ERecDocRead::kFailed    ? "cannot be read"
                 : result == ERecDocRead::kDamaged ? "a damaged recording document"
                                                   : "not a recording (no DMXF, no record marker)");
    return 1;
  }
  if (document) {
    std::printf("DMXF\nloop %u start %u end %u\nsync offset %u\n", settings.loop_switch, settings.loop_start_ms,
                settings.loop_end_ms, settings.sync_offset_ms);
  } else {
    std::printf("bare recording\n");
  }
  CRecDecoder decoder;
  std::span<const uint8_t> rest(buffer.Data(), recording.Length());
  while (!rest.empty()) {
    rest = rest.subspan(decoder.Feed(rest));
    if (decoder.Event() != CRecDecoder::EEvent::kHeader) continue;
    const uint8_t type = decoder.RecordType();
    const std::string kind = type == 0 ? "key" : type == 1 ? "delta" : "type " + std::to_string(type);
    std::printf("%u %s %u\n", decoder.RecordTime(), kind.c_str(), decoder.RecordLength());
  }
  return 0;
}

bool ParseFrame(const char* text, std::vector<uint8_t>& frame) {
  for (const char* at = text; *at != '\0';) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 16);
    if (end == at || value > 0xFF || (*end != ',' && *end != '\0')) return false;
    frame.push_back(static_cast<uint8_t>(value));
    at = *end == ',' ? end + 1 : end;
  }
  return frame.size() <= kRecMaxFrameLength;
}

}  // namespace

int DmxfCommand(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[0], "dump") == 0) return Dump(argv[1]);
  if (argc < 2 || std::strcmp(argv[0], "encode") != 0) return DmxfUsage();
  for (int i = 1; i < argc; ++i) {
    std::vector<uint8_t> frame;
    if (!ParseFrame(argv[i], frame)) return DmxfUsage();
    std::vector<uint8_t> coded(RecCodedDataBound(frame.size()));
    coded.resize(RecCodeData(frame, coded));
    for (size_t b = 0; b < coded.size(); ++b) std::printf(b == 0 ? "%02x" : " %02x", coded[b]);
    std::printf("\n");
  }
  return 0;
}
