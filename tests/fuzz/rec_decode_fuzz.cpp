// Recordings come from disks and other programs. Whatever bytes the record
// decoder is fed, in whatever pieces, it takes at least one byte a call, ends
// every frame within 513 bytes and never reads or writes outside its frame.
// The index over the same bytes ends every search and yields frames within
// 513 bytes and offsets within the file. The same bytes, cut into frames,
// also go through the encoder: what it makes holds no marker inside a record
// and decodes back to those frames.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "foundation/files/stream.h"
#include "sequencing/recorder/rec_coding.h"
#include "sequencing/recorder/rec_index.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

void DecodeInPieces(std::span<const uint8_t> bytes, size_t piece) {
  CRecDecoder decoder;
  while (!bytes.empty()) {
    const size_t size = std::min(piece, bytes.size());
    std::span<const uint8_t> rest = bytes.first(size);
    while (!rest.empty()) {
      const size_t took = decoder.Feed(rest);
      Check(took > 0 && took <= rest.size());
      rest = rest.subspan(took);
      if (decoder.Event() == CRecDecoder::EEvent::kFrame) {
        Check(decoder.Frame().size() <= kRecMaxFrameLength);
        Check(decoder.FrameTime() <= kRecMaxTimeMs);
        Check(decoder.FrameType() <= 1);
      }
    }
    bytes = bytes.subspan(size);
  }
}

void SearchIndex(std::span<const uint8_t> bytes) {
  LMemStrm file(bytes);
  CRecIndex index;
  index.Attach(&file, bytes.size());
  const uint32_t base = index.BaseTime();
  const uint32_t times[] = {0, base, base + 1, base + 1000, kRecMaxTimeMs, base > 0 ? base - 1 : 0};
  for (const uint32_t t : times) {
    const CRecIndex::SPosition position = index.DecodeAt(t);
    Check(position.frame_length <= kRecMaxFrameLength);
    Check(position.offset <= bytes.size());
  }
  for (uint64_t offset = 0; offset <= bytes.size(); offset += 1 + bytes.size() / 16) index.TimeAtOffset(offset);
}

void EncodeAndDecode(std::span<const uint8_t> bytes) {
  // Each frame: a length byte pair, then that many bytes (what is there).
  struct Frame {
    std::vector<uint8_t> bytes;
    uint32_t time;
  };
  std::vector<Frame> frames;
  uint32_t time = 0;
  while (bytes.size() >= 2 && frames.size() < 200) {
    const size_t length = std::min<size_t>((bytes[0] << 8 | bytes[1]) % 514, bytes.size() - 2);
    time += bytes[0];
    frames.push_back({{bytes.begin() + 2, bytes.begin() + 2 + static_cast<std::ptrdiff_t>(length)}, time});
    bytes = bytes.subspan(2 + length);
  }
  CRecEncoder encoder;
  std::vector<uint8_t> stream;
  for (const Frame& frame : frames) {
    const std::span<const uint8_t> record = encoder.Encode(frame.bytes, frame.time);
    Check(std::search(record.begin() + 3, record.end(), kRecSyncMarker.begin(), kRecSyncMarker.end()) == record.end());
    stream.insert(stream.end(), record.begin(), record.end());
  }
  stream.insert(stream.end(), kRecSyncMarker.begin(), kRecSyncMarker.end());
  CRecDecoder decoder;
  size_t next = 0;
  std::span<const uint8_t> rest(stream);
  while (!rest.empty()) {
    rest = rest.subspan(decoder.Feed(rest));
    if (decoder.Event() != CRecDecoder::EEvent::kFrame) continue;
    Check(next < frames.size());
    const Frame& frame = frames[next++];
    Check(decoder.FrameTime() == frame.time);
    Check(decoder.Frame().size() == frame.bytes.size());
    Check(std::equal(frame.bytes.begin(), frame.bytes.end(), decoder.Frame().begin()));
  }
  Check(next == frames.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  DecodeInPieces(bytes, bytes.size() + 1);
  DecodeInPieces(bytes, 1 + (size > 0 ? data[0] % 64 : 0));
  SearchIndex(bytes);
  EncodeAndDecode(bytes);
  return 0;
}
